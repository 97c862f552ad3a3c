/*
 * Paints a text button as text only: both button colour ids are transparent, so fillAll leaves the
 * parent showing, and the text colour follows the enabled and hover state. Without a
 * CvnlLookAndFeel nothing is drawn.
 */
#include "editor/CTransparentButton.h"

#include "editor/CvnlLookAndFeel.h"

namespace
{
const juce::Colour kInvisible(0x00FFFFFFu);
constexpr int kMaxTextLines = 2;
constexpr float kMinHorizontalScale = 0.7f;
} // namespace

CTransparentButton::CTransparentButton(const juce::String& name) : juce::TextButton(name)
{
    setColour(buttonColourId, kInvisible);
    setColour(buttonOnColourId, kInvisible);
}

void CTransparentButton::setFontHeight(int height)
{
    fontHeight = height;
    useLargeFont = true;
}

void CTransparentButton::paintButton(juce::Graphics& g, bool, bool)
{
    auto* const skin = dynamic_cast<CvnlLookAndFeel*>(&getLookAndFeel());
    if (skin == nullptr)
        return;

    g.setFont(useLargeFont ? skin->getLargeFont().withHeight(static_cast<float>(fontHeight)) : skin->getSmallFont());
    g.fillAll(findColour(buttonColourId));
    // isMouseOver(false) ignores child components; the paint flags passed in are not used.
    g.setColour(textColour(*skin, isMouseOver(false)));
    g.drawFittedText(getButtonText(), textArea(), juce::Justification::centred, kMaxTextLines, kMinHorizontalScale);
}

juce::Colour CTransparentButton::textColour(CvnlLookAndFeel& skin, bool mouseOver) const
{
    // Disabled takes precedence over hover.
    if (!isEnabled())
        return findColour(textColourOnId).withMultipliedAlpha(0.5f);
    if (mouseOver)
        return skin.getSkinColour(kColourAccent);
    return findColour(textColourOnId);
}

juce::Rectangle<int> CTransparentButton::textArea() const
{
    // 30% of the height, capped at 2: a 3-pixel button gets 1, and one of 7 pixels or more gets 2.
    const int yIndent = juce::jmin(2, proportionOfHeight(0.3f));
    return {0, yIndent, getWidth(), getHeight() - 2 * yIndent};
}
