/*
 * A factory preset's Pitch and Timbre factors, Input value and name, and the preset table.
 */
#pragma once

#include <juce_core/juce_core.h>

struct FactoryPreset
{
    float pitchFactor;
    float timbreFactor;
    float inputValue;
    juce::String name;
};

constexpr int kNumFactoryPresets = 15;
extern const FactoryPreset kFactoryPresets[kNumFactoryPresets];
