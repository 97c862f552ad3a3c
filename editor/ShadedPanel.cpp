/*
 * Paints a rounded panel in the fill colour, then lays three gradients from the dark colour to
 * transparent over it, running in from the left, top and right edges.
 */
#include "editor/ShadedPanel.h"

void paintShadedPanel(juce::Graphics& g, juce::Colour fill, juce::Colour dark, float width, float height,
                      float inset, float corner)
{
    // Each fade spans half the height less the inset; with height 100 and inset 4 it fades over 46
    // px.
    const float band = height / 2.0f - inset;
    const auto clear = juce::Colours::transparentBlack;

    g.setColour(fill);
    g.fillRoundedRectangle(inset, inset, width - 2.0f * inset, height - 2.0f * inset, corner);

    g.setGradientFill(juce::ColourGradient(dark, inset, inset, clear, band, inset, false));
    // The strip reaches corner pixels past the fade's end, so its own rounded right end falls
    // where the gradient is already clear.
    g.fillRoundedRectangle(inset, inset, band + corner, height - 2.0f * inset, corner);
    {
        const juce::Graphics::ScopedSaveState top(g);
        g.setGradientFill(juce::ColourGradient(dark, inset, inset, clear, inset, band, false));
        g.fillRoundedRectangle(inset, inset, width - 2.0f * inset, band + corner, corner);
    }
    {
        const juce::Graphics::ScopedSaveState right(g);
        const float right0 = width - 2.0f * inset - band;
        g.setGradientFill(juce::ColourGradient(clear, right0, inset, dark, width - 2.0f * inset, inset, false));
        g.fillRoundedRectangle(right0, inset, band, height - 2.0f * inset, corner);
    }
}
