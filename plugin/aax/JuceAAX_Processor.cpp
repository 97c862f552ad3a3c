/*
 * Owns one processor made by createPluginFilter, passes the host's state chunks through the
 * processor's state calls and wraps each render in a JUCE buffer.
 */
#include "plugin/aax/JuceAAX_Processor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

JuceAAX_Processor::JuceAAX_Processor() : pluginInstance(createPluginFilter())
{
}

juce::MemoryBlock JuceAAX_Processor::getChunk() const
{
    juce::MemoryBlock chunk;
    pluginInstance->getStateInformation(chunk);
    return chunk;
}

void JuceAAX_Processor::setChunk(const juce::MemoryBlock& chunk)
{
    pluginInstance->setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
}

void JuceAAX_Processor::prepare(double sampleRate, int channels, int maxFrames)
{
    pluginInstance->setPlayConfigDetails(channels, channels, sampleRate, maxFrames);
    // The real frame limit reaches the processor through setPlayConfigDetails; only the block-size
    // estimate passed here is 0.
    pluginInstance->prepareToPlay(sampleRate, 0);
}

void JuceAAX_Processor::render(float* const* channels, int numChannels, int frames, juce::MidiBuffer& midi)
{
    // The buffer refers to the host's channel pointers, so processBlock writes its output into
    // them.
    juce::AudioBuffer<float> buffer(channels, numChannels, frames);
    // Holding the callback lock keeps processBlock from overlapping anything else that takes the
    // same lock.
    const juce::ScopedLock lock(pluginInstance->getCallbackLock());
    pluginInstance->processBlock(buffer, midi);
}
