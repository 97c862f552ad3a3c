#pragma once

#include "plugin/ParameterTables.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class CLumoraPlugin;

// Keeps the host's view of the parameters true. Whenever the processor holds
// another value than the host last set or was told (the link moving the
// partner, a limit replacing the host's value), the host is told that value
// through the processor's listeners. The processor's own changes are told at
// once; after a host's own set the telling waits until the host's call
// sequence is over (the second block after it), so that a host restoring its
// parameters and chunk in any order hears nothing back once all is set.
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

    // The host set a value, also one equal to the current value (which the
    // host binding drops before the processor sees it).
    void hostSets(int index, float value);
    // The host handed over a state: it holds the values the state restored.
    void hostHoldsCurrentValues();
    // Tells the host every value it does not hold, now.
    void tellHost();
    // Once per block: tells what a host's call left different a block ago.
    void tellHostAfterBlock();

private:
    enum Waiting : int
    {
        kNothingWaiting,
        kWaitingForBlock,
        kWaitingOneBlock,
    };

    void noteDifferences();
    bool hostDiffers() const;

    CLumoraPlugin& processor;
    std::atomic<float> hostValues[kNumParameters];
    std::atomic<int> waiting{kNothingWaiting};
    // Telling is tried, never waited for: the audio thread takes part in it.
    juce::SpinLock tellingLock;
};
