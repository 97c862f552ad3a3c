// The C heap calls of the audio thread once the first block has run, JUCE's
// containers and message posting included, whatever the host sends.
#include "plugin/FactoryPresets.h"
#include "plugin/ParameterTables.h"
#include "tests/plugin/processor/PluginTestRig.h"
#include "tests/support/HeapInterposer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
constexpr double kSampleRate = 44100.0;
constexpr int kBlockSize = 512;
constexpr int kBlocksPerStep = 8;

// What reaches the processor before a step's first block: MIDI in the block,
// a host automation value set on the audio thread, or a preset chosen on the
// message thread. A change of a parameter on the audio thread posts one change
// message, and JUCE's Linux message queue allocates its storage again for it
// whenever the message thread has emptied it: those posts are the heap calls
// the audio thread still makes.
struct Step
{
    const char* what;
    std::vector<juce::MidiMessage> midi;
    int automatedIndex;
    float automatedValue;
    int preset;
    long changeMessagePosts;
};

void fillSine(juce::AudioBuffer<float>& buffer, int& phase)
{
    const double step = 2.0 * juce::MathConstants<double>::pi * 220.0 / kSampleRate;
    for (int i = 0; i < buffer.getNumSamples(); ++i, ++phase)
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.setSample(c, i, 0.5f * static_cast<float>(std::sin(step * phase)));
}

// The message thread's turn between two blocks, as a host's message loop runs it.
void runMessageThread()
{
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
}

TEST(ProcessorHeap, TheAudioThreadCallsTheHeapOnlyToPostChangeMessages)
{
    const Step steps[] = {
        {"plain blocks", {}, -1, 0.0f, -1, 0},
        {"note on", {juce::MidiMessage::noteOn(1, 67, 0.8f)}, -1, 0.0f, -1, 1},
        {"pitch wheel", {juce::MidiMessage::pitchWheel(1, 12000)}, -1, 0.0f, -1, 1},
        {"pitch wheel back", {juce::MidiMessage::pitchWheel(1, 8192)}, -1, 0.0f, -1, 1},
        {"note off", {juce::MidiMessage::noteOff(1, 67)}, -1, 0.0f, -1, 1},
        {"pitch automation", {}, kParamPitch, 0.8f, -1, 1},
        {"timbre automation", {}, kParamTimbre, 0.3f, -1, 1},
        {"input automation", {}, kParamInput, 0.9f, -1, 1},
        {"preset", {}, -1, 0.0f, kNumFactoryPresets - 1, 0},
        {"plain blocks after the preset", {}, -1, 0.0f, -1, 0},
    };
    PluginTestRig rig;
    rig.hostChanges.reserve(1024);
    CLumoraPlugin& p = rig.plugin;
    p.setPlayConfigDetails(2, 2, kSampleRate, kBlockSize);
    p.prepareToPlay(kSampleRate, kBlockSize);
    ASSERT_FALSE(p.isEngineFailed());
    juce::AudioBuffer<float> buffer(2, kBlockSize);
    juce::MidiBuffer midi;
    midi.ensureSize(4096);
    int phase = 0;
    fillSine(buffer, phase);
    p.processBlock(buffer, midi);
    for (const Step& step : steps)
    {
        if (step.preset >= 0)
            p.applyPreset(step.preset);
        long calls = 0;
        for (int block = 0; block < kBlocksPerStep; ++block)
        {
            runMessageThread();
            fillSine(buffer, phase);
            midi.clear();
            if (block == 0)
                for (const juce::MidiMessage& message : step.midi)
                    midi.addEvent(message, 0);
            const HeapInterposer audioThread;
            if (block == 0 && step.automatedIndex >= 0)
                p.setParameter(step.automatedIndex, step.automatedValue);
            p.processBlock(buffer, midi);
            calls += audioThread.calls();
        }
        EXPECT_EQ(calls, step.changeMessagePosts) << step.what;
    }
    EXPECT_NEAR(p.getParameter(kParamInput), 0.9f, 1e-6f) << "the automation reached the processor";
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
