#include "editor/CLumoraPluginEditor.h"
#include "plugin/CLumoraPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace juce
{
// JUCE's Linux message queue; the plug-in build has no dispatch loop to run.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
juce::MemoryBlock stateOf(float pitch, float timbre, bool linked)
{
    CLumoraPlugin source;
    source.setLink(false);
    source.setParameter(0, pitch);
    source.setParameter(1, timbre);
    source.setLink(linked);
    juce::MemoryBlock block;
    source.getStateInformation(block);
    return block;
}

// What a host's audio thread does: MIDI and audio under the callback lock.
void playWithMidi(CLumoraPlugin& plugin, const std::atomic<bool>& stop)
{
    juce::AudioBuffer<float> buffer(2, 256);
    for (int block = 0; !stop; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                buffer.setSample(c, i, 0.5f * std::sin(0.06f * static_cast<float>(block * 256 + i)));
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 55 + block % 12, 0.8f), 0);
        midi.addEvent(juce::MidiMessage::pitchWheel(1, (block * 997) % 16384), 1);
        if (block % 3 == 0)
            midi.addEvent(juce::MidiMessage::noteOff(1, 55 + block % 12), 2);
        const juce::ScopedLock lock(plugin.getCallbackLock());
        plugin.processBlock(buffer, midi);
    }
}

// What a host's main thread does meanwhile: states, automation, presets, the
// link, highlights.
void restoreAndAutomate(CLumoraPlugin& plugin, const std::atomic<bool>& stop)
{
    const juce::MemoryBlock states[] = {stateOf(0.3f, 0.6f, true), stateOf(0.7f, 0.2f, false)};
    juce::MemoryBlock saved;
    for (int step = 0; !stop; ++step)
    {
        const juce::MemoryBlock& state = states[step % 2];
        plugin.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        plugin.setParameter(step % 3, static_cast<float>(step % 100) / 100.0f);
        plugin.setControlHighlight(step % 3, step % 5 == 0, step % 4);
        plugin.setLink(step % 7 != 0);
        plugin.applyPreset(step % 15);
        plugin.getStateInformation(saved);
        EXPECT_TRUE(std::isfinite(plugin.getParameter(0)));
        juce::Thread::sleep(1);
    }
}

// An audio thread turning MIDI into parameter changes, a thread restoring
// states and automating, and the open editor refreshing on the message thread,
// all on one processor: the thread sanitizer build runs this and must find
// no race.
TEST(ProcessorThreads, AudioStateAndEditorThreadsShareOneProcessor)
{
    juce::ScopedJuceInitialiser_GUI juce;
    CLumoraPlugin plugin;
    plugin.setPlayConfigDetails(2, 2, 44100.0, 256);
    plugin.prepareToPlay(44100.0, 256);
    std::unique_ptr<CLumoraPluginEditor> editor(static_cast<CLumoraPluginEditor*>(plugin.createEditor()));
    editor->setVisible(true);

    std::atomic<bool> stop{false};
    std::thread audio(playWithMidi, std::ref(plugin), std::cref(stop));
    std::thread state(restoreAndAutomate, std::ref(plugin), std::cref(stop));
    // The editor's change messages and timer ticks, and more ticks of its own.
    const juce::uint32 end = juce::Time::getMillisecondCounter() + 1500;
    while (juce::Time::getMillisecondCounter() < end)
    {
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
        editor->timerCallback();
        juce::Thread::sleep(2);
    }
    stop = true;
    audio.join();
    state.join();
    editor.reset();

    for (int i = 0; i < plugin.getNumParameters(); ++i)
    {
        EXPECT_GE(plugin.getParameter(i), 0.0f) << i;
        EXPECT_LE(plugin.getParameter(i), 1.0f) << i;
    }
}

// A host that prepares again, at another rate, or releases from its main
// thread while its audio thread processes: each block runs whole on the old or
// on the new engine, meter and delay line.
TEST(ProcessorThreads, PreparedAgainWhileTheAudioThreadProcesses)
{
    juce::ScopedJuceInitialiser_GUI juce;
    CLumoraPlugin plugin;
    plugin.setPlayConfigDetails(2, 2, 44100.0, 256);
    plugin.prepareToPlay(44100.0, 256);
    std::atomic<bool> stop{false};
    std::thread audio(playWithMidi, std::ref(plugin), std::cref(stop));
    for (int i = 0; i < 40; ++i)
    {
        if (i % 5 == 4)
            plugin.releaseResources();
        plugin.prepareToPlay(i % 2 == 0 ? 48000.0 : 44100.0, 256);
    }
    stop = true;
    audio.join();
    EXPECT_EQ(plugin.getLatencySamples(), 11264);
    EXPECT_FALSE(plugin.isEngineFailed());
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
