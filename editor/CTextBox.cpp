#include "editor/CTextBox.h"

#include "editor/CMyEditor.h"
#include "editor/CSlider.h"
#include "editor/CvnlLookAndFeel.h"
#include "editor/ShadedPanel.h"

namespace
{
// Slider travel per wheel unit, in normalised units.
constexpr double kWheelStep = 0.15;
constexpr float kOutlineThickness = 1.25f;

CvnlLookAndFeel* skinOf(juce::Component& component)
{
    return dynamic_cast<CvnlLookAndFeel*>(&component.getLookAndFeel());
}
} // namespace

CTextBox::CTextBox(const juce::String& name, const juce::String& text) : juce::Label(name, text)
{
    setJustificationType(juce::Justification::centredLeft);
    setEditable(true, false, false);
    setRepaintsOnMouseActivity(true);
}

CTextBox::~CTextBox() = default;

void CTextBox::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (linkedSlider != nullptr)
        linkedSlider->setValue(linkedSlider->getValue() + wheel.deltaY * kWheelStep, true, false);
}

void CTextBox::lookAndFeelChanged()
{
    juce::Label::lookAndFeelChanged();
    if (auto* skin = skinOf(*this))
    {
        setColour(backgroundColourId, skin->getSkinColour(kColourBackground));
        setColour(textColourId, skin->getSkinColour(kColourText));
        setColour(outlineColourId, skin->getSkinColour(kColourOutline));
    }
}

juce::TextEditor* CTextBox::createEditorComponent()
{
    auto* skin = skinOf(*this);
    floatingEditor = new CMyEditor(getName(), skin != nullptr ? skin->getMediumFont() : getFont());
    // On the desktop the editor has no parent to take the skin from.
    floatingEditor->setLookAndFeel(&getLookAndFeel());
    return floatingEditor;
}

// A window of its own keeps the editor whole however the host clips the
// plug-in's window.
void CTextBox::editorShown(juce::TextEditor* editor)
{
    const auto screenBounds = editor->getScreenBounds();
    editor->setAlwaysOnTop(true);
    editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    editor->setBounds(screenBounds);
}

// The label would place its editor in its own coordinates.
void CTextBox::resized()
{
    if (!keepEditorOverBox())
        juce::Label::resized();
}

void CTextBox::moved()
{
    keepEditorOverBox();
}

bool CTextBox::keepEditorOverBox()
{
    if (floatingEditor == nullptr || !floatingEditor->isOnDesktop())
        return false;
    floatingEditor->setBounds(getScreenBounds());
    return true;
}

void CTextBox::editorAboutToBeHidden(juce::TextEditor*)
{
    floatingEditor = nullptr;
}

// The box is modal while it is edited; its floating editor is no child of it
// and must still get the keys and clicks.
bool CTextBox::canModalEventBeSentToComponent(const juce::Component* target)
{
    const bool toEditor = floatingEditor != nullptr && (target == floatingEditor || floatingEditor->isParentOf(target));
    return toEditor || juce::Label::canModalEventBeSentToComponent(target);
}

// The box never holds the focus while its editor floats, so a change ends the
// edit only when the editor has lost the focus too. Floating the editor takes the
// focus away and gives it back, and that passing loss must not end the edit.
void CTextBox::textEditorTextChanged(juce::TextEditor& editor)
{
    if (!editor.hasKeyboardFocus(true))
        juce::Label::textEditorTextChanged(editor);
}

void CTextBox::paint(juce::Graphics& g)
{
    auto* skin = skinOf(*this);
    if (skin == nullptr)
        return;

    const float corner = skin->getCornerSize();
    const juce::Colour fill = skin->getSkinColour(kColourBoxFill);
    paintShadedPanel(g, fill, fill.darker(skin->getShadeAmount()), static_cast<float>(getWidth()),
                     static_cast<float>(getHeight()), skin->getFrameInset(), corner);
    g.setFont(skin->getMediumFont());
    if (!isBeingEdited())
        paintText(g, corner);
    else if (isEnabled())
        paintEditingFill(g, skin->getSkinColour(kColourAccent), corner);
}

void CTextBox::paintText(juce::Graphics& g, float corner) const
{
    g.setColour(findColour(textColourId).withMultipliedAlpha(isEnabled() ? 1.0f : 0.5f));
    g.drawFittedText(getText(), juce::Rectangle<int>(5, 2, getWidth() - 5, getHeight() - 2),
                     juce::Justification::centredLeft, 1);
    paintOutline(g, corner, isMouseOver() ? 1.0f : 0.5f);
}

// Shows where the floating editor is transparent.
void CTextBox::paintEditingFill(juce::Graphics& g, juce::Colour accent, float corner) const
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    g.setGradientFill(juce::ColourGradient(accent.brighter(0.99f), w / 2.0f, h, accent, w / 2.0f, 0.0f, true));
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, corner);
    paintOutline(g, corner, 1.0f);
}

void CTextBox::paintOutline(juce::Graphics& g, float corner, float alpha) const
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    g.setColour(findColour(outlineColourId).withMultipliedAlpha(alpha));
    g.drawRoundedRectangle(0.5f, 0.5f, w - 1.0f, h - 1.0f, corner, kOutlineThickness);
}
