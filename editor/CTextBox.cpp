/*
 * Paints a value box as a shaded panel with its text in the skin's medium font, and creates the
 * editor that juce::Label opens on a click. The skin is found by casting the look-and-feel on each
 * use; without a CvnlLookAndFeel the box paints nothing and edits in its label font.
 * lookAndFeelChanged copies skin colours into the label's colour ids, which the text and outline
 * painting read back.
 */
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
    // A deltaY of 1 adds kWheelStep, 0.15, to the value; with no linked slider the event is
    // dropped, because the base handler that passes it to the parent is not called.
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
    // juce::Label takes ownership of the returned editor; it gets the medium font that paint uses,
    // so the text keeps its size when editing starts.
    return new CMyEditor(getName(), skin != nullptr ? skin->getMediumFont() : getFont());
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
    // While editing, the editor shows the text; a disabled box being edited shows only the panel.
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

// Shows where the box's editor is transparent.
void CTextBox::paintEditingFill(juce::Graphics& g, juce::Colour accent, float corner) const
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    // A radial gradient centred at the bottom middle, near white there, reaching the accent colour
    // at the top middle.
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
