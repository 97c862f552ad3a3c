#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// JUCE's slider drawing operations take a juce::Slider. This stand-in, never
// shown, carries what they read of an own slider: its style, enablement, size
// and slider colours as the slider resolves them (its own, else its skin's).
// It keeps no reference to the skin, which may go before the slider does.
class CSliderSkinProxy
{
public:
    CSliderSkinProxy();

    // The stand-in brought up to date with the slider; valid until the next call.
    juce::Slider& mirror(const juce::Component& slider, int style);

private:
    juce::Slider standIn;
};
