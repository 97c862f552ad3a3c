/*
 * Drives CLumoraPlugin's processBlock with MIDI and audio. Notes and the pitch wheel set Pitch,
 * and prepareToPlay reports latency and refuses rates the engine cannot run. A Pitch of 0.75 must
 * shift a sine by √2 once the latency has passed. process and midiOf wrap the block call and build
 * MIDI buffers, and tests that check audio call prepareToPlay first.
 */
#include "PluginTestRig.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/SineFit.h"

#include <gtest/gtest.h>

#include <cmath>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
// midi is taken by value so that it can have a default while processBlock still gets a modifiable
// buffer.
void process(CLumoraPlugin& plugin, juce::AudioBuffer<float>& buffer, juce::MidiBuffer midi = {})
{
    plugin.processBlock(buffer, midi);
}

juce::MidiBuffer midiOf(std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer midi;
    // Events go at sample positions 0, 1, 2 and onward, in list order.
    int position = 0;
    for (const juce::MidiMessage& message : messages)
        midi.addEvent(message, position++);
    return midi;
}

TEST(Midi, NotesTransposeAndTheWheelBends)
{
    PluginTestRig rig;
    CLumoraPlugin& p = rig.plugin;
    p.setLink(false);
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    struct Case
    {
        juce::MidiMessage message;
        float pitch;
    } const cases[] = {
        {juce::MidiMessage::noteOn(1, 72, 0.8f), 1.0f},
        {juce::MidiMessage::noteOn(16, 48, 0.8f), 0.0f},
        {juce::MidiMessage::noteOn(3, 84, 0.8f), 1.0f},
        {juce::MidiMessage::noteOn(3, 64, 0.8f), (4.0f / 12.0f + 1.0f) * 0.5f},
        {juce::MidiMessage::noteOff(3, 65), (4.0f / 12.0f + 1.0f) * 0.5f},
        {juce::MidiMessage::noteOff(5, 64), 0.5f},
        {juce::MidiMessage::noteOn(2, 67, 0.5f), (7.0f / 12.0f + 1.0f) * 0.5f},
        {juce::MidiMessage::noteOn(2, 67, static_cast<juce::uint8>(0)), 0.5f},
        {juce::MidiMessage::controllerEvent(1, 7, 100), 0.5f},
    };
    // A note sets Pitch to (note − 60) / 24 + 0.5: 72 gives 1, 48 gives 0, 84 clamps to 1 and 64
    // gives 0.667. A note off for a different note keeps Pitch. A note off for the held note, here
    // on another channel, returns Pitch to 0.5, and so does a velocity-0 note on. A controller
    // leaves Pitch alone.
    for (const Case& c : cases)
    {
        process(p, buffer, midiOf({c.message}));
        EXPECT_NEAR(rig.value(0), c.pitch, 2e-6f) << c.message.getDescription();
    }

    rig.hostChanges.clear();
    p.midiActivity = false;
    process(p, buffer, midiOf({juce::MidiMessage::pitchWheel(4, 16383)}));
    // Full wheel is 8191 steps above centre, scaled to 8191 × 4 / 16383, just under 2 semitones.
    const float bend = 8191.0f * 4.0f / 16383.0f;
    EXPECT_NEAR(p.parameterToPlain(0, rig.value(0)), std::pow(2.0f, bend / 12.0f), 1e-5f);
    EXPECT_TRUE(p.midiActivity);
    ASSERT_EQ(rig.hostChanges.size(), 1u);
    EXPECT_EQ(rig.hostChanges[0].first, 0);

    // Clearing the flag shows that a repeat still marks MIDI activity even though it tells the
    // host nothing.
    p.midiActivity = false;
    process(p, buffer, midiOf({juce::MidiMessage::pitchWheel(4, 16383)}));
    EXPECT_EQ(rig.hostChanges.size(), 1u) << "the same wheel position changes nothing";
    EXPECT_TRUE(p.midiActivity);
}

TEST(Processing, PrepareReportsLatencyAndMetersTheInput)
{
    PluginTestRig rig;
    CLumoraPlugin& p = rig.plugin;
    p.setPlayConfigDetails(2, 2, 44100.0, 512);
    p.prepareToPlay(44100.0, 512);
    // At 44.1 kHz with 512-sample blocks, the reported latency is 11264 samples.
    EXPECT_EQ(p.getLatencySamples(), 11264);
    EXPECT_FALSE(p.isEngineFailed());
    EXPECT_FALSE(p.isSuspended());

    juce::AudioBuffer<float> buffer(2, 10000);
    // A 1 kHz tone of amplitude 0.5 is copied to both channels.
    const std::vector<float> tone = SineFit::tone(10000, 1000.0 / 44100.0, 0.5);
    for (int c = 0; c < 2; ++c)
        buffer.copyFrom(c, 0, tone.data(), 10000);
    process(p, buffer);
    // A 10 ms attack reads a steady sine's peak slightly low.
    EXPECT_NEAR(p.inputLevel.load(), 0.48f, 0.02f);

    // Processing between release and prepare, then preparing at a new rate, must not mark the
    // engine failed.
    for (int i = 0; i < 3; ++i)
    {
        p.releaseResources();
        process(p, buffer);
        p.prepareToPlay(48000.0, 256);
    }
    EXPECT_FALSE(p.isEngineFailed());
}

TEST(Processing, LowRatesSuspendAndRaiseTheEngineFailure)
{
    PluginTestRig rig;
    CLumoraPlugin& p = rig.plugin;
    p.setPlayConfigDetails(1, 1, 8000.0, 512);
    p.prepareToPlay(8000.0, 512);
    // 8000 Hz both suspends processing and raises the failure flag; a usable rate clears both.
    EXPECT_TRUE(p.isSuspended());
    EXPECT_TRUE(p.isEngineFailed());
    p.prepareToPlay(44100.0, 512);
    EXPECT_FALSE(p.isSuspended());
    EXPECT_FALSE(p.isEngineFailed());
}

// A rate the engine cannot run sizes nothing: before the check, 1e9 Hz built a
// 100 ms meter buffer of 400 MB.
TEST(Processing, NonsenseRatesAreRefusedBeforeAnythingIsSizedByThem)
{
    // These rates are too high, negative, NaN, infinite or zero. The third is 2^32 + 44100, which
    // equals 44100 modulo 2^32.
    const double rates[] = {1e9, 5e9, 4294967296.0 + 44100.0, -44100.0, std::nan(""), INFINITY, 0.0};
    for (const double rate : rates)
    {
        PluginTestRig rig;
        CLumoraPlugin& p = rig.plugin;
        p.setPlayConfigDetails(2, 2, 44100.0, 512);
        {
            const AllocationCounter counter;
            p.prepareToPlay(rate, 512);
            // hookAllocations counts the allocations the counter sees while prepareToPlay runs; a
            // refused rate must make none.
            EXPECT_EQ(counter.hookAllocations(), 0) << rate;
        }
        EXPECT_TRUE(p.isEngineFailed()) << rate;
        EXPECT_TRUE(p.isSuspended()) << rate;
        // A later usable rate must clear the failure each time.
        p.prepareToPlay(44100.0, 512);
        EXPECT_FALSE(p.isEngineFailed()) << rate;
    }
}

TEST(Processing, PitchParameterShiftsASineAfterTheLatency)
{
    PluginTestRig rig;
    CLumoraPlugin& p = rig.plugin;
    p.setLink(false);
    // Pitch 0.75 asks for a factor of √2.
    p.setParameter(0, 0.75f);
    // Layouts with more outputs than inputs are refused; a host's buffer may
    // still carry more channels than the inputs, and those are cleared.
    juce::AudioProcessor::BusesLayout wider;
    wider.inputBuses.add(juce::AudioChannelSet::stereo());
    wider.outputBuses.add(juce::AudioChannelSet::quadraphonic());
    EXPECT_FALSE(p.checkBusesLayoutSupported(wider));
    p.setPlayConfigDetails(2, 2, 44100.0, 512);
    p.prepareToPlay(44100.0, 512);
    const int total = 44100;
    const double f0 = 440.0 / 44100.0;
    const std::vector<float> tone = SineFit::tone(total, f0, 0.5);
    std::vector<float> out;
    // The buffer has four channels against a stereo configuration, and the extra two must come
    // back as silence.
    juce::AudioBuffer<float> buffer(4, 512);
    // 86 full blocks cover 44032 of the 44100 tone samples.
    for (int start = 0; start + 512 <= total; start += 512)
    {
        for (int c = 0; c < 4; ++c)
            buffer.copyFrom(c, 0, tone.data() + start, 512);
        process(p, buffer);
        EXPECT_EQ(buffer.getMagnitude(2, 0, 512), 0.0f);
        EXPECT_EQ(buffer.getMagnitude(3, 0, 512), 0.0f);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 512);
    }
    // The fit starts 8192 samples past the latency, at 19456, and reads 8192 samples, ending well
    // inside the 44032 collected.
    const int from = p.getLatencySamples() + 8192;
    const double measured = SineFit::frequency(out.data() + from, 8192, f0 * std::sqrt(2.0));
    // The tolerance is 0.1% of the expected ratio.
    EXPECT_NEAR(measured / f0, std::sqrt(2.0), std::sqrt(2.0) * 1e-3);
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
