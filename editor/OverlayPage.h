#pragma once

#include "editor/UserInterfaceTexts.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What the about page and the sample-rate warning page share: a nearly opaque
// wash of the skin's background with the logo over it, and text blocks placed
// from the page's bottom edge.
namespace OverlayPage
{
// Tooltip and focus handling common to both pages. The wash lets the controls
// show faintly through, so a page is never opaque.
template <typename Page>
void setUp(Page& page)
{
    page.setOpaque(false);
    page.setTooltip(uiText::kPageTooltip);
    page.setFocusContainerType(juce::Component::FocusContainerType::focusContainer);
}

// The wash needs the page's look-and-feel to be a skin; the logo, which may be
// null, is fitted into a 400 px wide area centred across the page.
void paintBackdrop(juce::Graphics& g, const juce::Component& page, const juce::Drawable* logo);

// The 100 px high strip, as wide as the page, whose top lies this far above the bottom edge.
juce::Rectangle<float> textBlockArea(const juce::Component& page, int distanceFromBottom);

// The widest a text layout may grow on the page.
float textLayoutWidth(const juce::Component& page);
} // namespace OverlayPage
