/*
 * Checks a VST 2 plug-in library from the host side, each test through its own LoadedPlugin
 * instances or, in the thread test, through the library's entry point directly. The tests check
 * what it reports (identity, flags, channels, editor size, canDo answers, parameter text), that a
 * chunk round-trips, and its audio. Audio checks call start with a rate and block size first, then
 * measure output with SineFit after skipping the reported initialDelay. The hostile tests inject
 * non-finite samples, make overlong calls on aliased or null outputs and calls with negative
 * counts, and race eight threads through whole instance lives inside forked children, so a crash
 * or hang fails only that round.
 */
#include "LoadedPlugin.h"
#include "tests/support/SineFit.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Packs four characters big-endian, the first in the top byte: "ABCD" gives 0x41424344; the fifth
// element, the terminator, is ignored.
constexpr t_fstInt32 fourCharacters(const char (&code)[5])
{
    // Each character is widened to unsigned before shifting, so the shift by 24 is done on an
    // unsigned value.
    return static_cast<t_fstInt32>((static_cast<unsigned>(code[0]) << 24) | (static_cast<unsigned>(code[1]) << 16) |
                                   (static_cast<unsigned>(code[2]) << 8) | static_cast<unsigned>(code[3]));
}

// The identity as hosts have stored it with their sessions, written out here
// rather than taken from the build's identity so that a change cannot pass unseen.
TEST(VstHost, IdentityFlagsAndChannels)
{
    LoadedPlugin plugin;
    ASSERT_NE(plugin.effect, nullptr) << dlerror();
    AEffect& e = *plugin.effect;
    EXPECT_EQ(e.uniqueID, fourCharacters("lumP"));
    EXPECT_EQ(e.version, 134);
    // The vendor version answered through the dispatcher must match the version field read
    // directly.
    EXPECT_EQ(plugin.dispatch(effGetVendorVersion), 134);
    EXPECT_EQ(plugin.dispatch(effGetVstVersion), 2400);
    EXPECT_NE(e.flags & effFlagsCanReplacing, 0);
    EXPECT_NE(e.flags & effFlagsProgramChunks, 0);
    EXPECT_NE(e.flags & effFlagsHasEditor, 0);
    EXPECT_EQ(e.flags & effFlagsIsSynth, 0);
    // Stereo until the host negotiates another layout.
    EXPECT_EQ(e.numInputs, 2);
    EXPECT_EQ(e.numOutputs, 2);
    EXPECT_EQ(e.numParams, 3);
    EXPECT_EQ(e.numPrograms, 1);
    // Category 1 is the plain effect category, matching the cleared synth flag above.
    EXPECT_EQ(plugin.dispatch(effGetPlugCategory), 1);
    EXPECT_EQ(plugin.text(effGetEffectName), "Lumora Pitch");
    EXPECT_EQ(plugin.text(effGetProductString), "Lumora Pitch");
    EXPECT_EQ(plugin.text(effGetVendorString), "Vornel");
}

TEST(VstHost, EditorReportsTheStoredWindowSize)
{
    LoadedPlugin plugin;
    ASSERT_NE(plugin.effect, nullptr);
    ERect* rect = nullptr;
    // The dispatcher writes into rect a pointer to a rectangle that the plug-in holds; only its
    // width and height are checked.
    plugin.dispatch(effEditGetRect, 0, 0, &rect);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 580);
    EXPECT_EQ(rect->bottom - rect->top, 508);
}

TEST(VstHost, CapabilityAnswers)
{
    LoadedPlugin plugin;
    ASSERT_NE(plugin.effect, nullptr);
    const struct
    {
        const char* capability;
        int answer;
    } cases[] = {
        {"receiveVstEvents", 1}, {"receiveVstMidiEvent", 1}, {"receiveVstMidiEvents", 1}, {"receiveVstTimeInfo", 1},
        {"conformsToWindowRules", 1}, {"bypass", 1}, {"sendVstEvents", -1}, {"sendVstMidiEvent", -1},
        {"sendVstMidiEvents", -1}, {"openCloseAnyThread", -1}, {"offline", 0}, {"somethingElse", 0},
    };
    for (const auto& c : cases)
    {
        char text[64];
        // Copied into a writable 64-byte buffer because the dispatcher's pointer argument is not
        // const.
        std::strcpy(text, c.capability);
        // Answers follow the canDo convention: 1 yes, -1 no, 0 unknown, which is also expected for
        // an unknown string.
        EXPECT_EQ(plugin.dispatch(effCanDo, 0, 0, text), c.answer) << c.capability;
    }
}

TEST(VstHost, ParametersAndChunks)
{
    LoadedPlugin plugin;
    ASSERT_NE(plugin.effect, nullptr);
    AEffect& e = *plugin.effect;
    EXPECT_EQ(plugin.text(effGetParamName, 0), "Pitch");
    EXPECT_EQ(plugin.text(effGetParamName, 1), "Timbre");
    EXPECT_EQ(plugin.text(effGetParamName, 2), "Input");
    EXPECT_EQ(plugin.text(effGetParamDisplay, 0), "0.00");
    EXPECT_EQ(plugin.text(effGetParamDisplay, 2), "0.24");
    e.setParameter(&e, 0, 0.0f);
    EXPECT_EQ(e.getParameter(&e, 0), 0.0f);
    // Normalised Pitch 0 shows as the lower end of its range, -12.00.
    EXPECT_EQ(plugin.text(effGetParamDisplay, 0), "-12.00");

    void* data = nullptr;
    // The returned size is the chunk's length, and data is set to the plug-in's own buffer, so it
    // is copied into a vector before another instance is made.
    const auto size = plugin.dispatch(effGetChunk, 0, 0, &data);
    ASSERT_GT(size, 9);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::memcmp(data, "VC2!", 4), 0);
    const std::vector<char> chunk(static_cast<char*>(data), static_cast<char*>(data) + size);

    LoadedPlugin other;
    ASSERT_NE(other.effect, nullptr);
    // The chunk length travels in the value argument; the fresh instance must then hold Pitch 0
    // and the first instance's Timbre, whatever that is.
    other.dispatch(effSetChunk, 0, static_cast<t_fstPtrInt>(chunk.size()), const_cast<char*>(chunk.data()));
    EXPECT_EQ(other.effect->getParameter(other.effect, 0), 0.0f);
    EXPECT_EQ(other.effect->getParameter(other.effect, 1), e.getParameter(&e, 1));
}

TEST(VstHost, LatencyAndPitchShiftAt44100)
{
    LoadedPlugin plugin;
    ASSERT_NE(plugin.effect, nullptr);
    AEffect& e = *plugin.effect;
    // Pitch 0.75 is expected to shift by sqrt 2, that is six semitones, since 2^(6/12) = sqrt 2.
    e.setParameter(&e, 0, 0.75f);
    plugin.start(44100.0f, 512);
    // 11264 is exactly 22 blocks of 512.
    ASSERT_EQ(e.initialDelay, 11264);
    // Frequency in cycles per sample, about 0.00998.
    const double f0 = 440.0 / 44100.0;
    const std::vector<float> output = plugin.run(SineFit::tone(44100, f0, 0.5), 2, 512);
    // Skips the latency plus 8192 settling samples and fits 8192 more: 11264 + 8192 + 8192 =
    // 27648, within the one-second tone of 44100.
    const double measured = SineFit::frequency(output.data() + e.initialDelay + 8192, 8192, f0 * std::sqrt(2.0));
    EXPECT_NEAR(measured / f0, std::sqrt(2.0), 0.01);
}

TEST(VstHost, SilenceWhileSuspendedAtALowRate)
{
    LoadedPlugin plugin;
    ASSERT_NE(plugin.effect, nullptr);
    plugin.start(8000.0f, 256);
    // At 8000 Hz every output sample must be exactly zero.
    const std::vector<float> output = plugin.run(SineFit::tone(4096, 0.05, 0.5), 1, 256);
    for (float sample : output)
        ASSERT_EQ(sample, 0.0f);
}
} // namespace

namespace
{
// Runs input channels (the others silent) through processReplacing with
// separate buffers in blocks of blockSize; returns the used output channels.
std::vector<std::vector<float>> runChannels(AEffect& e, const std::vector<std::vector<float>>& input, int blockSize)
{
    const auto block = static_cast<std::size_t>(blockSize);
    // Always eight input and eight output buffers, so a plug-in set to eight channels gets valid
    // pointers; unfed inputs stay zero because nothing writes them.
    std::vector<std::vector<float>> in(8, std::vector<float>(block)), out(8, std::vector<float>(block));
    float* inPointers[8];
    float* outPointers[8];
    for (std::size_t c = 0; c < 8; ++c)
    {
        inPointers[c] = in[c].data();
        outPointers[c] = out[c].data();
    }
    std::vector<std::vector<float>> result(input.size());
    // Only whole blocks run and a trailing partial block is dropped: 44100 samples at 512 give 86
    // blocks, 44032 samples out.
    for (std::size_t start = 0; start + block <= input[0].size(); start += block)
    {
        for (std::size_t c = 0; c < input.size(); ++c)
            std::copy_n(input[c].begin() + static_cast<long>(start), block, in[c].begin());
        e.processReplacing(&e, inPointers, outPointers, blockSize);
        // Collects output only for as many channels as were fed.
        for (std::size_t c = 0; c < input.size(); ++c)
            result[c].insert(result[c].end(), out[c].begin(), out[c].end());
    }
    return result;
}

TEST(VstHostHostile, NonFiniteOrHugeSampleOnOneChannelIsContained)
{
    constexpr int kBadAt = 30000;
    const double f0 = 440.0 / 44100.0;
    const double shifted = f0 * std::sqrt(2.0);
    const struct
    {
        float sample;
        std::size_t channel;
    } cases[] = {
        {0.0f, 0}, // the clean reference
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 1},
        {-std::numeric_limits<float>::infinity(), 0},
        {1.0e38f, 1},
    };
    // Set by the clean case, which must come first in cases, since every later case compares
    // against it.
    double cleanAmplitude = 0.0;
    for (const auto& c : cases)
    {
        LoadedPlugin plugin;
        ASSERT_NE(plugin.effect, nullptr);
        AEffect& e = *plugin.effect;
        e.setParameter(&e, 0, 0.75f);
        plugin.start(44100.0f, 512);
        const int latency = e.initialDelay;
        // With latency 11264 the total is 49968; 97 whole blocks (49664 samples) run and the
        // measuring window ends at 49456, inside them.
        const int total = kBadAt + latency + 8192 + 512;
        std::vector<std::vector<float>> input(2, SineFit::tone(total, f0, 0.5));
        if (c.sample != 0.0f)
            input[c.channel][kBadAt] = c.sample;
        const std::vector<std::vector<float>> output = runChannels(e, input, 512);
        for (const std::vector<float>& channel : output)
        {
            // Every sample must be finite, before the bad sample as well as after it.
            for (std::size_t i = 0; i < channel.size(); ++i)
                ASSERT_TRUE(std::isfinite(channel[i])) << c.sample << " at " << i;
            // One latency after the bad sample the shifted tone is there at full level.
            const float* window = channel.data() + kBadAt + latency;
            EXPECT_NEAR(SineFit::frequency(window, 8192, shifted) / f0, std::sqrt(2.0), 0.01) << c.sample;
            // The amplitude is fitted at the measured frequency, not the nominal one.
            const double amplitude = SineFit::amplitude(window, 8192, SineFit::frequency(window, 8192, shifted));
            if (c.sample == 0.0f)
                cleanAmplitude = amplitude;
            // Within 2 % of the clean level; the clean case compares against itself.
            EXPECT_NEAR(amplitude, cleanAmplitude, 0.02 * cleanAmplitude) << c.sample;
        }
    }
    // Guards against every comparison passing on silence: a 0.5 tone must come out above 0.4.
    EXPECT_GT(cleanAmplitude, 0.4);
}
} // namespace

namespace
{
// A call longer than the announced block runs as several announced-size
// calls, so its output is what a host calling block by block gets; aliased or
// null outputs change nothing about that, and a negative count does nothing.
TEST(VstHostHostile, LongCallsOnAliasedOrNullOutputsAndNegativeCounts)
{
    constexpr int kBlock = 512;
    // Each call covers four announced blocks: 2048 samples, 24576 over twelve calls.
    constexpr int kCall = 4 * kBlock;
    constexpr int kCalls = 12;
    const std::vector<float> tone = SineFit::tone(kCall * kCalls, 0.01, 0.5);
    // Eight channels, two of them fed, as a host that negotiates them gives.
    const auto useEightChannels = [](LoadedPlugin& plugin) {
        t_fstSpeakerArrangement eight{};
        eight.type = kSpeakerArr71Music;
        eight.numChannels = 8;
        // The arrangement is passed as both value and pointer argument, and the dispatcher must
        // answer 1.
        ASSERT_EQ(plugin.dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<t_fstPtrInt>(&eight), &eight), 1);
    };
    // Reference output from plain block-by-block calls with separate buffers.
    const std::vector<std::vector<float>> reference = [&] {
        LoadedPlugin plugin;
        useEightChannels(plugin);
        plugin.start(44100.0f, kBlock);
        return runChannels(*plugin.effect, {tone, tone}, kBlock);
    }();
    enum class Outputs { Separate, Aliased, Null };
    for (const Outputs layout : {Outputs::Separate, Outputs::Aliased, Outputs::Null})
    {
        LoadedPlugin plugin;
        ASSERT_NE(plugin.effect, nullptr);
        AEffect& e = *plugin.effect;
        useEightChannels(plugin);
        plugin.start(44100.0f, kBlock);
        // Buffers 0 to 7 are inputs, 8 to 15 outputs; when aliased every output points at buffer
        // 8.
        std::vector<std::vector<float>> buffers(16, std::vector<float>(kCall));
        float* in[8];
        float* out[8];
        for (int c = 0; c < 8; ++c)
        {
            in[c] = buffers[static_cast<std::size_t>(c)].data();
            out[c] = layout == Outputs::Aliased ? buffers[8].data() : buffers[static_cast<std::size_t>(8 + c)].data();
        }
        if (layout == Outputs::Null)
            out[1] = out[5] = nullptr;
        std::vector<float> left;
        for (int call = 0; call < kCalls; ++call)
        {
            // Only channels 0 and 1 get the tone; the other inputs stay zero.
            for (int c = 0; c < 2; ++c)
                std::copy_n(tone.begin() + call * kCall, kCall, in[c]);
            e.processReplacing(&e, in, out, kCall);
            left.insert(left.end(), out[0], out[0] + kCall);

            // Buffer 8 is output 0 in every layout, so a call with -1 frames must leave it
            // untouched.
            const std::vector<float> before = buffers[8];
            e.processReplacing(&e, in, out, -1);
            EXPECT_EQ(buffers[8], before) << "-1 frames";
        }
        // Aliased outputs all end as the last channel written, silent beyond the inputs.
        if (layout == Outputs::Aliased)
            EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float x) { return x == 0.0f; }));
        else
            EXPECT_EQ(left, reference[0]) << static_cast<int>(layout);
    }
}
} // namespace

namespace
{
// Holds every thread until all have arrived, so that their calls collide.
class StartingLine
{
public:
    // The count starts at the number of threads; each arrival takes one off and spins until it
    // reaches zero.
    explicit StartingLine(int threads) : m_waiting(threads) {}
    void arriveAndWait()
    {
        // Never reset, so each StartingLine releases only once, hence separate lines for entry and
        // close.
        m_waiting.fetch_sub(1);
        while (m_waiting.load() > 0)
            std::this_thread::yield();
    }

private:
    std::atomic<int> m_waiting;
};

// One host thread's whole life of an instance: entry, open, playback, close,
// with the entry and the close started together with the other threads'.
void instanceLife(EntryPoint entry, StartingLine& entryLine, StartingLine& closeLine)
{
    entryLine.arriveAndWait();
    AEffect* const e = entry(hostCallback);
    if (e == nullptr)
        std::_Exit(2);
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    // The block size travels in the value argument.
    e->dispatcher(e, effSetBlockSize, 0, 256, nullptr, 0.0f);
    // Resumes processing; the matching suspend comes after playback.
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    // All sixteen buffers start at 0.25, so the inputs are a constant 0.25.
    std::vector<std::vector<float>> buffers(16, std::vector<float>(256, 0.25f));
    float* in[8];
    float* out[8];
    for (std::size_t c = 0; c < 8; ++c)
    {
        in[c] = buffers[c].data();
        out[c] = buffers[8 + c].data();
    }
    for (int block = 0; block < 20; ++block)
        e->processReplacing(e, in, out, 256);
    e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
    // Waits so that all eight closes are issued together.
    closeLine.arriveAndWait();
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
}

// Eight threads create, run and close instances at once, in a fresh process
// each round; a crash, a hang (cut off after a minute) or a failed entry
// fails the round.
TEST(VstHostHostile, InstancesCreatedOnEightThreadsAtOnce)
{
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round)
    {
        // A fresh process each round, so a crash or hang in the library ends only the child and
        // the parent reports it.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // A hang is cut off by SIGALRM after 60 seconds, which the parent sees as a signal.
            alarm(60);
            void* library = dlopen(LUMORA_VST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
            const auto entry = library != nullptr ? reinterpret_cast<EntryPoint>(dlsym(library, "VSTPluginMain")) : nullptr;
            // Status 3 marks a library that failed to load or lacks the entry symbol.
            if (entry == nullptr)
                std::_Exit(3);
            StartingLine entryLine(8), closeLine(8);
            std::vector<std::thread> threads;
            for (int t = 0; t < 8; ++t)
                threads.emplace_back(instanceLife, entry, std::ref(entryLine), std::ref(closeLine));
            for (std::thread& thread : threads)
                thread.join();
            dlclose(library);
            // Reached only after every thread has joined.
            std::exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Only a normal exit with status 0 passes; otherwise the message names the round and any
        // signal.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "round " << round << (WIFSIGNALED(status) ? ": signal " + std::to_string(WTERMSIG(status)) : std::string());
    }
}
} // namespace
