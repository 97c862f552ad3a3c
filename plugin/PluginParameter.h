#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// Written under the processor's parameter lock or by the highlight binding;
// read without a lock by the host, the editor and the audio thread.
struct PluginParameter
{
    std::atomic<float> value{0.0f};      // normalised 0..1
    std::atomic<float> plainValue{0.0f}; // pitch factor, formant factor or envelope order
    std::atomic<bool> highlighted{false};
    std::atomic<int> highlightColour{0};
    juce::String name;
};
