// Calls of careless and buggy hosts, each of which once crashed the host or
// left a value out of range: the host keeps running, the sound comes through
// and every value held, told, saved and shown stays within 0..1.
#include "LoadedPlugin.h"
#include "RecordingVstHost.h"
#include "SavedState.h"
#include "tests/support/SineFit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The initialDelay the library reports at 44100 Hz; output is measured only after this many
// samples.
constexpr int kLatency44100 = 11264;
constexpr int kBlock = 512;
// Cycles per sample of a 440 Hz tone at 44100 Hz.
constexpr double kCycles = 440.0 / 44100.0;

bool allZero(const float* x, int count)
{
    return std::all_of(x, x + count, [](float v) { return v == 0.0f; });
}

// Counts samples whose magnitude is 1 or more; the negated comparison also counts NaN, for which
// every comparison is false.
long wildSamples(const float* x, int count)
{
    return std::count_if(x, x + count, [](float v) { return !(std::fabs(v) < 1.0f); });
}

// The level of a 440 Hz tone of 0.5 on channel 0 once the latency has passed.
double toneLevel(LoadedPlugin& plugin)
{
    // The length covers the latency, an 8192-sample measuring window and one spare block, because
    // run drops a final partial block.
    const std::vector<float> output = plugin.run(SineFit::tone(kLatency44100 + 8192 + kBlock, kCycles, 0.5), 2, kBlock);
    return SineFit::amplitude(output.data() + kLatency44100, 8192, kCycles);
}

// The same layout is passed as value and as ptr, and the dispatcher's answer is returned for
// checks.
t_fstPtrInt arrange(LoadedPlugin& plugin, int type, int channels)
{
    t_fstSpeakerArrangement layout{};
    layout.type = type;
    layout.numChannels = channels;
    return plugin.dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<t_fstPtrInt>(&layout), &layout);
}

// Eight channels of the host's own buffers.
struct Channels
{
    // Sixteen zeroed buffers, the first eight inputs and the last eight outputs. The raw pointers
    // stay valid only while buffers is not resized.
    explicit Channels(int frames) : buffers(16, std::vector<float>(static_cast<std::size_t>(frames)))
    {
        for (std::size_t c = 0; c < 8; ++c)
        {
            in[c] = buffers[c].data();
            out[c] = buffers[8 + c].data();
        }
    }

    std::vector<std::vector<float>> buffers;
    float* in[8];
    float* out[8];
};

// The library under a host callback of the test's own.
struct OwnHost
{
    // Like LoadedPlugin but with the caller's callback. A failed dlopen leaves entry, and so
    // effect, null.
    explicit OwnHost(audioMasterCallback callback)
    {
        library = dlopen(LUMORA_VST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        const auto entry = library != nullptr ? reinterpret_cast<EntryPoint>(dlsym(library, "VSTPluginMain")) : nullptr;
        effect = entry != nullptr ? entry(callback) : nullptr;
        if (effect != nullptr)
            effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    }
    ~OwnHost()
    {
        if (effect != nullptr)
        {
            effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
            effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        }
        if (library != nullptr)
            dlclose(library);
    }
    OwnHost(const OwnHost&) = delete;
    OwnHost& operator=(const OwnHost&) = delete;

    void* library = nullptr;
    AEffect* effect = nullptr;
};

// ---- Layouts

void layoutChangeWhileResumed()
{
    // Resumed by start, so the layout request must be refused with 0, and the channel counts and
    // tone level must stay as they were.
    LoadedPlugin plugin;
    ASSERT_NE(plugin.effect, nullptr) << dlerror();
    plugin.start(44100.0f, kBlock);
    EXPECT_EQ(arrange(plugin, kSpeakerArrMono, 1), 0);
    EXPECT_EQ(plugin.effect->numInputs, 2);
    EXPECT_EQ(plugin.effect->numOutputs, 2);
    EXPECT_NEAR(toneLevel(plugin), 0.5, 0.05);
}

// One thread keeps switching mono and stereo while this one processes 300 blocks. No sample on any
// of the eight outputs may be 1 or more, or NaN.
void layoutFlippedFromAnotherThreadWhileProcessing()
{
    LoadedPlugin plugin;
    ASSERT_NE(plugin.effect, nullptr);
    AEffect& e = *plugin.effect;
    plugin.start(44100.0f, kBlock);
    std::atomic<bool> processing{true};
    std::thread flipper([&] {
        while (processing.load())
        {
            // Each loop pass makes both calls, so the last layout set is always stereo, which the
            // final numInputs check relies on.
            arrange(plugin, kSpeakerArrMono, 1);
            arrange(plugin, kSpeakerArrStereo, 2);
        }
    });
    Channels channels(kBlock);
    const std::vector<float> tone = SineFit::tone(kBlock, kCycles, 0.5);
    long wild = 0;
    for (int block = 0; block < 300; ++block)
    {
        std::copy(tone.begin(), tone.end(), channels.in[0]);
        std::copy(tone.begin(), tone.end(), channels.in[1]);
        e.processReplacing(&e, channels.in, channels.out, kBlock);
        for (int c = 0; c < 8; ++c)
            wild += wildSamples(channels.out[c], kBlock);
    }
    // The flag must drop before join, or join would wait forever on the flipper's loop.
    processing = false;
    flipper.join();
    EXPECT_EQ(wild, 0);
    EXPECT_EQ(e.numInputs, 2);
}

// ---- Block sizes

// Shrinks the block size from inside the time request of a process call.
std::atomic<bool> shrinkOnTimeRequest{false};

// exchange(false) fires the shrink once per arming: the first time the library asks for time, the
// block size drops to 16 from inside that request.
t_fstPtrInt shrinkingHost(AEffect* effect, int opcode, int, t_fstPtrInt, void*, float)
{
    if (opcode == audioMasterGetTime && shrinkOnTimeRequest.exchange(false))
        effect->dispatcher(effect, effSetBlockSize, 0, 16, nullptr, 0.0f);
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Calls of 4096 frames with both outputs in one buffer, which JUCE copies
// through temporary channels sized by the block size.
std::vector<float> sharedOutputCalls(AEffect& e, const std::function<void()>& beforeEachCall, int calls)
{
    // Calls larger than the kBlock used elsewhere.
    constexpr int kCall = 4096;
    const std::vector<float> tone = SineFit::tone(kCall * calls, kCycles, 0.5);
    Channels channels(kCall);
    float* out[8];
    // All eight output pointers name the same buffer, so every output channel lands in one place.
    std::fill_n(out, 8, channels.out[0]);
    std::vector<float> output;
    for (int call = 0; call < calls; ++call)
    {
        for (int c = 0; c < 2; ++c)
            std::copy_n(tone.begin() + call * kCall, kCall, channels.in[c]);
        // Runs before each call; blockSizeShrunkInsideAProcessCall uses it to re-arm the shrink.
        beforeEachCall();
        e.processReplacing(&e, channels.in, out, kCall);
        output.insert(output.end(), out[0], out[0] + kCall);
    }
    return output;
}

// Six calls of 4096 give 24576 frames, enough for 11264 of latency plus an 8192-sample window
// (19456).
void blockSizeShrunkInsideAProcessCall()
{
    OwnHost host(shrinkingHost);
    ASSERT_NE(host.effect, nullptr);
    AEffect& e = *host.effect;
    // Rate, then the block size of 4096 that each call needs, then resume, with no idle calls.
    e.dispatcher(&e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    e.dispatcher(&e, effSetBlockSize, 0, 4096, nullptr, 0.0f);
    e.dispatcher(&e, effMainsChanged, 0, 1, nullptr, 0.0f);
    const std::vector<float> output = sharedOutputCalls(e, [] { shrinkOnTimeRequest = true; }, 6);
    EXPECT_NEAR(SineFit::amplitude(output.data() + kLatency44100, 8192, kCycles), 0.5, 0.05);
}

// The host's other thread resumes and at once shrinks the block size, again
// and again, while calls of 4096 frames run.
void blockSizeChangedFromAnotherThreadAfterAResume()
{
    LoadedPlugin plugin;
    ASSERT_NE(plugin.effect, nullptr);
    AEffect& e = *plugin.effect;
    plugin.start(44100.0f, 4096);
    std::atomic<bool> processing{true};
    // Each of the 200 rounds resumes, shrinks to 16, waits 100 microseconds and restores 4096. The
    // flag then stops the processing loop.
    std::thread other([&] {
        for (int round = 0; round < 200; ++round)
        {
            plugin.dispatch(effMainsChanged, 0, 1);
            plugin.dispatch(effSetBlockSize, 0, 16);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            plugin.dispatch(effSetBlockSize, 0, 4096);
        }
        processing = false;
    });
    long wild = 0;
    while (processing.load())
    {
        // Single calls keep processing running for as long as the other thread changes sizes.
        const std::vector<float> output = sharedOutputCalls(e, [] {}, 1);
        wild += wildSamples(output.data(), static_cast<int>(output.size()));
    }
    other.join();
    EXPECT_EQ(wild, 0);
    // After the race, a fresh start must give the full tone level, showing the engine was left
    // usable.
    plugin.start(44100.0f, 4096);
    const std::vector<float> output = sharedOutputCalls(e, [] {}, 6);
    EXPECT_NEAR(SineFit::amplitude(output.data() + kLatency44100, 8192, kCycles), 0.5, 0.05);
}

// ---- Null pointers

// A request whose text or result pointer is missing is answered with nothing.
void answersNothingWithoutPointer(int opcode)
{
    LoadedPlugin plugin;
    ASSERT_NE(plugin.effect, nullptr);
    // ptr is null and value is 0; the answer must be 0.
    EXPECT_EQ(plugin.dispatch(opcode, 0, 0, nullptr), 0);
}

// Channel 0 keeps its tone, the missing channel 1 is heard as silence.
void secondInputMissing()
{
    LoadedPlugin plugin;
    ASSERT_NE(plugin.effect, nullptr);
    AEffect& e = *plugin.effect;
    plugin.start(44100.0f, kBlock);
    const std::vector<float> tone = SineFit::tone(kLatency44100 + 8192 + kBlock, kCycles, 0.5);
    Channels channels(kBlock);
    // Channel 1 has no buffer; channel 0 gets the tone each block.
    channels.in[1] = nullptr;
    std::vector<float> left;
    bool rightSilent = true;
    for (std::size_t start = 0; start + kBlock <= tone.size(); start += kBlock)
    {
        std::copy_n(tone.begin() + static_cast<long>(start), kBlock, channels.in[0]);
        e.processReplacing(&e, channels.in, channels.out, kBlock);
        left.insert(left.end(), channels.out[0], channels.out[0] + kBlock);
        // Accumulates over every block, so one non-zero sample on channel 1 fails the check.
        rightSilent = rightSilent && allZero(channels.out[1], kBlock);
    }
    EXPECT_NEAR(SineFit::amplitude(left.data() + kLatency44100, 8192, kCycles), 0.5, 0.05);
    EXPECT_TRUE(rightSilent);
}

// With no input array at all, the output must be written as silence.
void noInputArray()
{
    LoadedPlugin plugin;
    ASSERT_NE(plugin.effect, nullptr);
    AEffect& e = *plugin.effect;
    plugin.start(44100.0f, kBlock);
    Channels channels(kBlock);
    bool silent = true;
    for (int block = 0; block < 40; ++block)
    {
        // Prefilling with 0.25 each block means silence proves the library wrote zeros rather than
        // leaving the buffer untouched.
        std::fill_n(channels.out[0], kBlock, 0.25f);
        e.processReplacing(&e, nullptr, channels.out, kBlock);
        silent = silent && allZero(channels.out[0], kBlock);
    }
    EXPECT_TRUE(silent);
}

void noArraysForNoFrames()
{
    LoadedPlugin plugin;
    ASSERT_NE(plugin.effect, nullptr);
    AEffect& e = *plugin.effect;
    plugin.start(44100.0f, kBlock);
    // A zero-frame call with both arrays null must leave the instance processing normally
    // afterwards.
    e.processReplacing(&e, nullptr, nullptr, 0);
    EXPECT_NEAR(toneLevel(plugin), 0.5, 0.05);
}

// ---- Values out of range

VstMidiEvent noteOn(int note)
{
    // A note-on with status byte 0x90, the given note and velocity 100.
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent);
    event.midiData[0] = static_cast<char>(0x90);
    event.midiData[1] = static_cast<char>(note);
    event.midiData[2] = 100;
    return event;
}

void runBlocks(RecordingVstHost& host, int blocks)
{
    // Silent input, since these checks look only at reports and values, not at audio.
    const std::vector<float> silence(static_cast<std::size_t>(kBlock * blocks));
    std::vector<float> output(silence.size());
    host.run(silence, output, 0, silence.size(), kBlock);
}

bool inRange(float value)
{
    // Inclusive 0..1; NaN fails both comparisons and so counts as out of range.
    return value >= 0.0f && value <= 1.0f;
}

// The note's Pitch is told once, and what is told is what is held.
void noteTellsOneValue(int note, float pitch)
{
    RecordingVstHost host;
    ASSERT_NE(host.effect, nullptr);
    host.start(44100.0f, kBlock);
    VstMidiEvent event = noteOn(note);
    // A VstEvents header plus room for one more event pointer. event must stay alive until the
    // blocks that use it have run.
    std::vector<char> storage(sizeof(VstEvents) + sizeof(VstEvent*));
    auto* events = reinterpret_cast<VstEvents*>(storage.data());
    events->numEvents = 1;
    events->events[0] = reinterpret_cast<VstEvent*>(&event);
    host.dispatch(effProcessEvents, 0, 0, events);
    runBlocks(host, 4);
    std::vector<float> pitchReports;
    for (const RecordingVstHost::Report& report : RecordingVstHost::reports())
    {
        EXPECT_TRUE(inRange(report.value)) << "parameter " << report.index << " told " << report.value;
        if (report.index == 0)
            pitchReports.push_back(report.value);
    }
    // Exactly one Pitch report, and its value equals what getParameter returns. Note 0 gives 0.0
    // and note 127 gives 1.0.
    EXPECT_EQ(pitchReports, std::vector<float>{pitch});
    EXPECT_FLOAT_EQ(host.getParameter(0), pitch);
}

// Reads one attribute back from the saved chunk, giving NaN when there is no chunk or no such
// attribute, so inRange then fails.
float savedValue(RecordingVstHost& host, const char* name)
{
    void* data = nullptr;
    const auto size = host.dispatch(effGetChunk, 0, 0, &data);
    if (data == nullptr || size < 9)
        return std::numeric_limits<float>::quiet_NaN();
    // Skips the 8-byte header (four marker bytes and four length bytes) and the closing NUL, hence
    // size - 9.
    const std::string text(static_cast<const char*>(data) + 8, static_cast<std::size_t>(size - 9));
    const std::size_t at = text.find(std::string(" ") + name + "=\"");
    return at == std::string::npos ? std::numeric_limits<float>::quiet_NaN()
                                   : std::strtof(text.c_str() + at + std::strlen(name) + 3, nullptr);
}

// The zeroed buffer makes an empty answer parse as 0; strtof reads only the leading number of the
// display text.
float shownSemitones(RecordingVstHost& host, int index)
{
    char text[64] = {};
    host.dispatch(effGetParamDisplay, index, 0, text);
    return std::strtof(text, nullptr);
}

// Linked at a distance, a host set of Pitch past its end stops both there,
// keeping the distance.
void linkedPitchPastItsEnd(float pitch, float timbre, float set, float heldPitch, float heldTimbre)
{
    RecordingVstHost host;
    ASSERT_NE(host.effect, nullptr);
    std::vector<char> state = savedState(pitch, timbre, 0.2380952f, true);
    host.dispatch(effSetChunk, 0, static_cast<t_fstPtrInt>(state.size()), state.data());
    host.start(44100.0f, kBlock);
    RecordingVstHost::reports().clear();
    host.setParameter(0, set);
    runBlocks(host, 4);
    EXPECT_NEAR(host.getParameter(0), heldPitch, 1e-6f);
    EXPECT_NEAR(host.getParameter(1), heldTimbre, 1e-6f);
    for (const RecordingVstHost::Report& report : RecordingVstHost::reports())
        EXPECT_TRUE(inRange(report.value)) << "parameter " << report.index << " told " << report.value;
    // Each name is looked up twice, once to check it and once for the failure message.
    for (const char* name : {"Pitch", "Timbre"})
        EXPECT_TRUE(inRange(savedValue(host, name))) << name << " saved as " << savedValue(host, name);
    // The displayed value of each parameter must stay within 12 semitones either way.
    for (int index = 0; index < 2; ++index)
        EXPECT_LE(std::fabs(shownSemitones(host, index)), 12.0f) << "parameter " << index;
}

// ---- Buffers

// Two different tones through separate buffers, and through buffers where
// output 0 is input 1: the same output.
void outputOverAnotherInput()
{
    // 19456 frames are exactly 38 blocks of 512, so the loop processes every frame.
    constexpr int kFrames = kLatency44100 + 8192;
    // Channel 0 gets 440 Hz at 0.5 and channel 1 gets 660 Hz at 0.25, so mixing up inputs would
    // show in the output.
    const std::vector<float> tones[2] = {SineFit::tone(kFrames, kCycles, 0.5), SineFit::tone(kFrames, 660.0 / 44100.0, 0.25)};
    std::vector<float> outputs[2][2];
    for (int aliased = 0; aliased < 2; ++aliased)
    {
        LoadedPlugin plugin;
        ASSERT_NE(plugin.effect, nullptr);
        AEffect& e = *plugin.effect;
        plugin.start(44100.0f, kBlock);
        Channels channels(kBlock);
        // Output 0 writes into input 1's buffer, which is refilled with the tone before each
        // block.
        if (aliased == 1)
            channels.out[0] = channels.in[1];
        for (int start = 0; start + kBlock <= kFrames; start += kBlock)
        {
            for (int c = 0; c < 2; ++c)
                std::copy_n(tones[c].begin() + start, kBlock, channels.in[c]);
            e.processReplacing(&e, channels.in, channels.out, kBlock);
            for (int c = 0; c < 2; ++c)
                outputs[aliased][c].insert(outputs[aliased][c].end(), channels.out[c], channels.out[c] + kBlock);
        }
    }
    // Exact equality: the aliased run must produce the same samples, bit for bit, as the separate
    // run.
    EXPECT_EQ(outputs[1][0], outputs[0][0]);
    EXPECT_EQ(outputs[1][1], outputs[0][1]);
}

// ---- Sample rates

// A rate that is no number above 0 is ignored: the rate before it stays.
void sampleRateIgnored(float rate)
{
    // The bad rate is set while suspended. Tail size must read 0 and, after resuming, initialDelay
    // must still be the 44100 Hz value.
    LoadedPlugin plugin;
    ASSERT_NE(plugin.effect, nullptr);
    plugin.start(44100.0f, kBlock);
    plugin.dispatch(effMainsChanged, 0, 0);
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    EXPECT_EQ(plugin.dispatch(effGetTailSize), 0);
    plugin.dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(plugin.effect->initialDelay, kLatency44100);
    EXPECT_NEAR(toneLevel(plugin), 0.5, 0.05);
}

struct CarelessCall
{
    const char* name;
    std::function<void()> run;
};

// One parameterised test per entry; each name becomes the test's name.
const CarelessCall kCarelessCalls[] = {
    {"LayoutChangeWhileResumedIsRefused", layoutChangeWhileResumed},
    {"LayoutFlippedFromAnotherThreadWhileProcessing", layoutFlippedFromAnotherThreadWhileProcessing},
    {"BlockSizeShrunkInsideAProcessCall", blockSizeShrunkInsideAProcessCall},
    {"BlockSizeChangedFromAnotherThreadAfterAResume", blockSizeChangedFromAnotherThreadAfterAResume},
    {"CanDoWithoutText", [] { answersNothingWithoutPointer(effCanDo); }},
    {"ChunkWithoutPointer", [] { answersNothingWithoutPointer(effGetChunk); }},
    {"EditorRectWithoutPointer", [] { answersNothingWithoutPointer(effEditGetRect); }},
    {"SecondInputMissing", secondInputMissing},
    {"NoInputArray", noInputArray},
    {"NoArraysForNoFrames", noArraysForNoFrames},
    {"NoteOn0", [] { noteTellsOneValue(0, 0.0f); }},
    {"NoteOn127", [] { noteTellsOneValue(127, 1.0f); }},
    {"LinkedPitchPastItsTop", [] { linkedPitchPastItsEnd(0.8f, 0.3f, 1.5f, 1.0f, 0.5f); }},
    {"LinkedPitchPastItsBottom", [] { linkedPitchPastItsEnd(0.3f, 0.8f, -0.5f, 0.0f, 0.5f); }},
    {"OutputOverAnotherInput", outputOverAnotherInput},
    {"SampleRateNaN", [] { sampleRateIgnored(std::numeric_limits<float>::quiet_NaN()); }},
    {"SampleRateInfinite", [] { sampleRateIgnored(std::numeric_limits<float>::infinity()); }},
    {"SampleRateMinusInfinite", [] { sampleRateIgnored(-std::numeric_limits<float>::infinity()); }},
    {"SampleRateZero", [] { sampleRateIgnored(0.0f); }},
    {"SampleRateNegative", [] { sampleRateIgnored(-44100.0f); }},
};

// Lets gtest print a parameter as its name rather than its raw bytes.
void PrintTo(const CarelessCall& call, std::ostream* out)
{
    *out << call.name;
}

class VstCarelessCall : public testing::TestWithParam<CarelessCall>
{
};

TEST_P(VstCarelessCall, HostKeepsRunningAndValuesStayInRange)
{
    // Each case makes its own gtest assertions; ASSERT_ failures end only that case's function.
    GetParam().run();
}

// Instances are prefixed SecondRound and named by the name field.
INSTANTIATE_TEST_SUITE_P(SecondRound, VstCarelessCall, testing::ValuesIn(kCarelessCalls),
                         [](const testing::TestParamInfo<CarelessCall>& info) { return std::string(info.param.name); });
} // namespace
