#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// JUCE's slider drawing operations take a juce::Slider. This stand-in, never
// shown, carries what they read of an own slider: its look-and-feel, style,
// enablement, size and the slider colours set on it.
class CSliderSkinProxy
{
public:
    CSliderSkinProxy();

    // The stand-in brought up to date with the slider; valid until the next call.
    juce::Slider& mirror(juce::Component& slider, int style);

private:
    juce::Slider standIn;
};
