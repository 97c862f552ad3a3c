#pragma once

#include "platform/aax/AaxInterfaces.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The AAX binding's owner of one processor: it forwards the host's chunks,
// preparation and rendering. It calls processBlock whatever the suspended
// state, so a suspended processor passes its input through.
class JuceAAX_Processor : public AAX_IEffectParameters
{
public:
    JuceAAX_Processor();

    juce::AudioProcessor& processor() const { return *pluginInstance; }

    juce::MemoryBlock getChunk() const;
    void setChunk(const juce::MemoryBlock& chunk);

    // The channel counts first, then prepareToPlay with block size 0.
    void prepare(double sampleRate, int channels, int maxFrames);

    // Processes channels in place.
    void render(float* const* channels, int numChannels, int frames, juce::MidiBuffer& midi);

private:
    std::unique_ptr<juce::AudioProcessor> pluginInstance;
};
