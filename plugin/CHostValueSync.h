#pragma once

#include "plugin/ParameterTables.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class CLumoraPlugin;

// Keeps the host's view of the parameters true. Whenever the processor holds
// another value than the host last set or was told (the link moving the
// partner, a limit replacing the host's value), the host is told that value
// through the processor's listeners, on the thread of the change. The host's
// own change of a parameter is not sent back while the processor keeps it.
//
// It must be the processor's first listener: listeners hear a change last
// registered first, so it speaks only after the host bindings have taken the
// host's own change as theirs.
class CHostValueSync final : public juce::AudioProcessorListener
{
public:
    explicit CHostValueSync(CLumoraPlugin& owner);
    ~CHostValueSync() override;
    CHostValueSync(const CHostValueSync&) = delete;
    CHostValueSync& operator=(const CHostValueSync&) = delete;

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override;
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

private:
    CLumoraPlugin& processor;
    std::atomic<float> hostValues[kNumParameters];
};
