#pragma once

#include <juce_core/juce_core.h>

struct PluginParameter
{
    float value;      // normalised 0..1
    float plainValue; // pitch factor, formant factor or envelope order
    bool highlighted;
    int highlightColour;
    juce::String name;
};
