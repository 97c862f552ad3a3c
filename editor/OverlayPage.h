#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the about page and the sample-rate warning page share: a nearly opaque
// wash of the skin's background with the logo over it, and text blocks placed
// from the page's bottom edge.
namespace PagePainting
{
// Opacity, tooltip and focus handling common to both pages.
void setUpPage(juce::Component& page, juce::SettableTooltipClient& tooltipClient);

// The wash needs the page's look-and-feel to be a skin; the logo may be null.
void paintBackdrop(juce::Graphics& g, juce::Component& page, const juce::Drawable* logo);

// Where the logo is fitted: 400 wide, centred across the page, 4 from the top.
juce::Rectangle<float> logoArea(const juce::Component& page);

// The 100 px high strip, as wide as the page, whose top lies this far above the bottom edge.
juce::Rectangle<float> textBlockArea(const juce::Component& page, int distanceFromBottom);

// The widest a text layout may grow on the page.
float textLayoutWidth(const juce::Component& page);
} // namespace PagePainting
