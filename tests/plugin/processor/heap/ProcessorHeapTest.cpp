// The C heap calls of the audio thread once the first block has run, JUCE's
// containers and message posting included, whatever the host sends.
#include "plugin/FactoryPresets.h"
#include "plugin/ParameterTables.h"
#include "tests/plugin/processor/PluginTestRig.h"
#include "tests/support/HeapInterposer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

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
// message thread.
struct Step
{
    const char* what;
    std::vector<juce::MidiMessage> midi;
    int automatedIndex;
    float automatedValue;
    int preset;
};

// A host's audio thread: runs one block at a time when asked, and counts its
// own heap calls while it does.
class AudioThread
{
public:
    explicit AudioThread(CLumoraPlugin& plugin) : m_plugin(plugin), m_thread([this] { run(); }) {}
    ~AudioThread()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    // The heap calls of one block, with the automation the host sends before it.
    long runBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int automatedIndex, float automatedValue)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_buffer = &buffer;
        m_midi = &midi;
        m_automatedIndex = automatedIndex;
        m_automatedValue = automatedValue;
        m_pending = true;
        m_wake.notify_one();
        m_done.wait(lock, [this] { return !m_pending; });
        return m_calls;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;)
        {
            m_wake.wait(lock, [this] { return m_pending || m_quit; });
            if (m_quit)
                return;
            const HeapInterposer heap;
            if (m_automatedIndex >= 0)
                m_plugin.setParameter(m_automatedIndex, m_automatedValue);
            m_plugin.processBlock(*m_buffer, *m_midi);
            m_calls = heap.calls();
            m_pending = false;
            m_done.notify_one();
        }
    }

    CLumoraPlugin& m_plugin;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    juce::AudioBuffer<float>* m_buffer = nullptr;
    juce::MidiBuffer* m_midi = nullptr;
    int m_automatedIndex = -1;
    float m_automatedValue = 0.0f;
    bool m_pending = false;
    bool m_quit = false;
    long m_calls = 0;
    std::thread m_thread;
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

// Changes made on the audio thread reach the change listeners through the
// processor's timer, so that the audio thread never posts to JUCE's message
// queue, which allocates when posted to after it has run dry.
TEST(ProcessorHeap, TheAudioThreadNeverCallsTheHeap)
{
    const Step steps[] = {
        {"plain blocks", {}, -1, 0.0f, -1},
        {"note on", {juce::MidiMessage::noteOn(1, 67, 0.8f)}, -1, 0.0f, -1},
        {"pitch wheel", {juce::MidiMessage::pitchWheel(1, 12000)}, -1, 0.0f, -1},
        {"pitch wheel back", {juce::MidiMessage::pitchWheel(1, 8192)}, -1, 0.0f, -1},
        {"note off", {juce::MidiMessage::noteOff(1, 67)}, -1, 0.0f, -1},
        {"pitch automation", {}, kParamPitch, 0.8f, -1},
        {"timbre automation", {}, kParamTimbre, 0.3f, -1},
        {"input automation", {}, kParamInput, 0.9f, -1},
        {"preset", {}, -1, 0.0f, kNumFactoryPresets - 1},
        {"plain blocks after the preset", {}, -1, 0.0f, -1},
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
    AudioThread audioThread(p);
    audioThread.runBlock(buffer, midi, -1, 0.0f);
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
            calls += audioThread.runBlock(buffer, midi, block == 0 ? step.automatedIndex : -1, step.automatedValue);
        }
        EXPECT_EQ(calls, 0) << step.what;
    }
    EXPECT_NEAR(p.getParameter(kParamInput), 0.9f, 1e-6f) << "the automation reached the processor";
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
