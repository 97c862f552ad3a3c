/*
 * Paints the backdrop shared by the overlay pages and works out where their logo and text go, all
 * from the page's current size, so every result follows a resize.
 */
#include "editor/OverlayPage.h"

#include "editor/CvnlLookAndFeel.h"

namespace OverlayPage
{
namespace
{
constexpr float kWashAlpha = 0.9f;
constexpr float kLogoWidth = 400.0f;
constexpr float kLogoTop = 4.0f;
constexpr float kLogoBottomMargin = 150.0f;
constexpr float kTextBlockHeight = 100.0f;
constexpr int kTextInset = 24;

juce::Rectangle<float> logoArea(const juce::Component& page)
{
    const auto w = static_cast<float>(page.getWidth());
    const auto h = static_cast<float>(page.getHeight());
    // Centred horizontally, 4 px from the top, and 150 px shorter than the page; a page 250 px
    // high gets a 400 × 100 area.
    return {(w - kLogoWidth) * 0.5f, kLogoTop, kLogoWidth, h - kLogoBottomMargin};
}
} // namespace

void paintBackdrop(juce::Graphics& g, const juce::Component& page, const juce::Drawable* logo)
{
    // With any other look-and-feel no wash is painted, and the controls show through unchanged.
    if (auto* const skin = dynamic_cast<CvnlLookAndFeel*>(&page.getLookAndFeel()))
        g.fillAll(skin->getSkinColour(kColourBackground).withAlpha(kWashAlpha));

    // A page lower than the logo's margin has no room for it; fitting it there would mirror it.
    const auto area = logoArea(page);
    if (logo != nullptr && !area.isEmpty())
        logo->drawWithin(g, area, juce::RectanglePlacement::centred, 1.0f);
}

juce::Rectangle<float> textBlockArea(const juce::Component& page, int distanceFromBottom)
{
    return {0.0f, static_cast<float>(page.getHeight() - distanceFromBottom), static_cast<float>(page.getWidth()),
            kTextBlockHeight};
}

float textLayoutWidth(const juce::Component& page)
{
    // A page narrower than the 24 px inset gives 0 rather than a negative width.
    return static_cast<float>(juce::jmax(0, page.getWidth() - kTextInset));
}
} // namespace OverlayPage
