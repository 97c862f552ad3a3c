// Call sequences of careless and hostile hosts, each of which once crashed or
// misled the host; the library must survive them and answer with the facts.
#include "LoadedPlugin.h"
#include "tests/support/SineFit.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
constexpr int kLatency44100 = 11264;
constexpr int kLatency96000 = 22528;

// The host's I/O-changed request as hosts know it, and the number the
// library's headers give it in its place.
constexpr int kHostIOChanged = 13;
constexpr int kHeadersIOChanged = 100186;

enum class Outputs
{
    Separate,
    Aliased,
    Null
};

// Eight input and eight output channels laid out as a host may give them.
struct ChannelBuffers
{
    ChannelBuffers(Outputs layout, int frames) : buffers(16, std::vector<float>(static_cast<std::size_t>(frames)))
    {
        for (std::size_t c = 0; c < 8; ++c)
        {
            in[c] = buffers[c].data();
            out[c] = layout == Outputs::Aliased ? buffers[8].data() : buffers[8 + c].data();
        }
        if (layout == Outputs::Null)
            out[1] = out[5] = nullptr;
    }

    std::vector<std::vector<float>> buffers;
    float* in[8];
    float* out[8];
};

// Processing after a suspend finds JUCE's channel arrays freed: the outputs
// are silence until the next resume, which brings the tone back.
TEST(VstHostHostile, ProcessingAfterASuspendIsSilentUntilTheNextResume)
{
    constexpr int kBlock = 512;
    const std::vector<float> tone = SineFit::tone(kBlock, 440.0 / 44100.0, 0.5);
    for (const Outputs layout : {Outputs::Separate, Outputs::Aliased, Outputs::Null})
    {
        LoadedPlugin plugin;
        ASSERT_NE(plugin.effect, nullptr) << dlerror();
        AEffect& e = *plugin.effect;
        plugin.start(44100.0f, kBlock);
        ChannelBuffers channels(layout, kBlock);
        for (int block = 0; block < 50; ++block)
            e.processReplacing(&e, channels.in, channels.out, kBlock);

        plugin.dispatch(effMainsChanged, 0, 0);
        for (int c = 0; c < 8; ++c)
        {
            std::copy(tone.begin(), tone.end(), channels.in[c]);
            if (channels.out[c] != nullptr)
                std::fill_n(channels.out[c], kBlock, 0.25f);
        }
        e.processReplacing(&e, channels.in, channels.out, kBlock);
        // The channels announced are the ones the host hands over.
        for (int c = 0; c < e.numOutputs; ++c)
        {
            if (channels.out[c] != nullptr)
            {
                EXPECT_TRUE(std::all_of(channels.out[c], channels.out[c] + kBlock, [](float x) { return x == 0.0f; }))
                    << "layout " << static_cast<int>(layout) << ", channel " << c;
            }
        }

        if (layout != Outputs::Separate)
            continue;
        plugin.dispatch(effMainsChanged, 0, 1);
        const std::vector<float> output = plugin.run(SineFit::tone(kLatency44100 + 8192 + kBlock, 440.0 / 44100.0, 0.5), 1, kBlock);
        EXPECT_NEAR(SineFit::amplitude(output.data() + kLatency44100, 8192, 440.0 / 44100.0), 0.5, 0.05);
    }
}

// The flags offer single precision only, and so does the entry: a host that
// called the double-precision path anyway overflowed JUCE's buffers.
TEST(VstHost, OffersNoDoublePrecisionPath)
{
    LoadedPlugin plugin;
    ASSERT_NE(plugin.effect, nullptr);
    EXPECT_EQ(plugin.effect->flags & effFlagsCanDoubleReplacing, 0);
    EXPECT_EQ(plugin.effect->processDoubleReplacing, nullptr);
}

// Two calls of 70000 frames with one output null, after the host announced a
// block size that JUCE would size a buffer of twice by; the output is what a
// host calling in blocks of 512 hears.
TEST(VstHostHostile, HugeAnnouncedBlockSizesStillGiveTheOutput)
{
    constexpr int kCall = 70000;
    const std::vector<float> tone = SineFit::tone(2 * kCall, 440.0 / 44100.0, 0.5);
    std::vector<float> reference;
    {
        LoadedPlugin plugin;
        ASSERT_NE(plugin.effect, nullptr);
        plugin.start(44100.0f, 512);
        reference = plugin.run(tone, 2, 512);
    }
    for (const t_fstPtrInt announced : {t_fstPtrInt{1} << 27, t_fstPtrInt{1} << 28, t_fstPtrInt{INT_MAX}})
    {
        LoadedPlugin plugin;
        ASSERT_NE(plugin.effect, nullptr);
        AEffect& e = *plugin.effect;
        plugin.start(44100.0f, 512);
        plugin.dispatch(effMainsChanged, 0, 0);
        plugin.dispatch(effSetBlockSize, 0, announced);
        plugin.dispatch(effMainsChanged, 0, 1);
        ChannelBuffers channels(Outputs::Null, kCall);
        std::vector<float> output;
        for (int call = 0; call < 2; ++call)
        {
            for (int c = 0; c < 2; ++c)
                std::copy_n(tone.begin() + call * kCall, kCall, channels.in[c]);
            e.processReplacing(&e, channels.in, channels.out, kCall);
            output.insert(output.end(), channels.out[0], channels.out[0] + kCall);
        }
        output.resize(reference.size());
        EXPECT_EQ(output, reference) << "announced " << announced;
    }
}

VstMidiSysexEvent sysex(t_fstPtrInt bytes, char* dump)
{
    VstMidiSysexEvent event{};
    event.type = kVstSysExType;
    event.byteSize = sizeof(VstMidiSysexEvent);
    event.dumpBytes = bytes;
    event.sysexDump = dump;
    return event;
}

// Events that JUCE cannot read (a null dump, a size of 0, below 0 or beyond
// what a MIDI buffer holds, a null entry) are dropped; a note among 300 such
// events still moves Pitch to +12 semitones (note 72).
TEST(VstHostHostile, MalformedMidiEventsAreDroppedAndTheRestHeard)
{
    LoadedPlugin plugin;
    ASSERT_NE(plugin.effect, nullptr);
    AEffect& e = *plugin.effect;
    plugin.start(44100.0f, 512);

    char wellFormed[] = {char(0xF0), 0x7E, 0x7F, 0x06, 0x01, char(0xF7)};
    std::vector<VstMidiSysexEvent> sysexEvents = {sysex(16, nullptr), sysex(0, nullptr), sysex(-5, wellFormed),
                                                  sysex(t_fstPtrInt{1} << 20, wellFormed), sysex(6, wellFormed)};
    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.byteSize = sizeof(VstMidiEvent);
    note.midiData[0] = 0x90;
    note.midiData[1] = 72;
    note.midiData[2] = 100;

    constexpr int kEvents = 300;
    std::vector<char> storage(sizeof(VstEvents) + kEvents * sizeof(VstEvent*));
    auto* events = reinterpret_cast<VstEvents*>(storage.data());
    events->numEvents = kEvents;
    for (int i = 0; i < kEvents - 1; ++i)
        events->events[i] = i % 6 == 5 ? nullptr : reinterpret_cast<VstEvent*>(&sysexEvents[static_cast<std::size_t>(i % 6)]);
    events->events[kEvents - 1] = reinterpret_cast<VstEvent*>(&note);

    plugin.dispatch(effProcessEvents, 0, 0, nullptr);
    plugin.dispatch(effProcessEvents, 0, 0, events);
    plugin.run(std::vector<float>(512), 1, 512);
    EXPECT_EQ(e.getParameter(&e, 0), 1.0f);
}

// A host that resumes from a second thread every 200 microseconds while its
// audio thread processes: every block gets either the old or the new set-up
// whole (or silence while it changes), and the tone comes through afterwards.
TEST(VstHostHostile, ResumesFromAnotherThreadWhileProcessing)
{
    constexpr int kBlock = 512;
    constexpr int kResumes = 100;
    LoadedPlugin plugin;
    ASSERT_NE(plugin.effect, nullptr);
    AEffect& e = *plugin.effect;
    plugin.start(44100.0f, kBlock);

    std::atomic<bool> resuming{true};
    std::atomic<long> wildSamples{0};
    std::thread audio([&] {
        ChannelBuffers channels(Outputs::Separate, kBlock);
        const std::vector<float> tone = SineFit::tone(kBlock, 440.0 / 44100.0, 0.5);
        for (int c = 0; c < 2; ++c)
            std::copy(tone.begin(), tone.end(), channels.in[c]);
        while (resuming.load())
        {
            e.processReplacing(&e, channels.in, channels.out, kBlock);
            for (int c = 0; c < 8; ++c)
                wildSamples += std::count_if(channels.out[c], channels.out[c] + kBlock, [](float x) { return !(std::fabs(x) < 1.0f); });
        }
    });
    for (int i = 0; i < kResumes; ++i)
    {
        plugin.dispatch(effSetSampleRate, 0, 0, nullptr, i % 2 == 0 ? 48000.0f : 44100.0f);
        plugin.dispatch(effMainsChanged, 0, 1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    resuming = false;
    audio.join();
    EXPECT_EQ(wildSamples.load(), 0);

    plugin.start(44100.0f, kBlock);
    const std::vector<float> output = plugin.run(SineFit::tone(kLatency44100 + 8192 + kBlock, 440.0 / 44100.0, 0.5), 2, kBlock);
    EXPECT_NEAR(SineFit::amplitude(output.data() + kLatency44100, 8192, 440.0 / 44100.0), 0.5, 0.05);
}

// A host that suspends from inside its own time callback, which the library
// calls while it processes: the suspension is refused (answered 0), the block
// runs on and the next ones keep the tone. A hang ends the run by an alarm.
std::atomic<int> suspendAnswer{-1};

t_fstPtrInt suspendingHost(AEffect* effect, int opcode, int, t_fstPtrInt, void*, float)
{
    if (opcode == audioMasterGetTime && suspendAnswer.load() == -1)
        suspendAnswer = static_cast<int>(effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f));
    return opcode == audioMasterVersion ? 2400 : 0;
}

TEST(VstHostHostile, SuspendFromInsideAProcessCallIsRefused)
{
    constexpr int kBlock = 512;
    void* const library = dlopen(LUMORA_VST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto entry = reinterpret_cast<EntryPoint>(dlsym(library, "VSTPluginMain"));
    ASSERT_NE(entry, nullptr);
    AEffect* const e = entry(suspendingHost);
    ASSERT_NE(e, nullptr);
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    e->dispatcher(e, effSetBlockSize, 0, kBlock, nullptr, 0.0f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);

    alarm(60);
    const std::vector<float> tone = SineFit::tone(kLatency44100 + 8192 + kBlock, 440.0 / 44100.0, 0.5);
    ChannelBuffers channels(Outputs::Separate, kBlock);
    std::vector<float> output;
    for (std::size_t start = 0; start + kBlock <= tone.size(); start += kBlock)
    {
        std::copy_n(tone.begin() + static_cast<long>(start), kBlock, channels.in[0]);
        e->processReplacing(e, channels.in, channels.out, kBlock);
        output.insert(output.end(), channels.out[0], channels.out[0] + kBlock);
    }
    alarm(0);
    EXPECT_EQ(suspendAnswer.load(), 0);
    EXPECT_NEAR(SineFit::amplitude(output.data() + kLatency44100, 8192, 440.0 / 44100.0), 0.5, 0.05);

    e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    dlclose(library);
}

// Hosts and validators read the delay right after opening: it is the latency
// at the rate the library assumes until told one, 44.1 kHz.
TEST(VstHost, ReportsTheDefaultRatesLatencyBeforeTheFirstResume)
{
    LoadedPlugin plugin;
    ASSERT_NE(plugin.effect, nullptr);
    EXPECT_EQ(plugin.effect->initialDelay, kLatency44100);
}

// A resume at 96 kHz after 44.1 kHz doubles the latency: the host hears of it
// through the request it knows, and reads the new delay.
TEST(VstHost, ANewLatencyIsAnnouncedWithTheHostsIOChangedRequest)
{
    LoadedPlugin plugin;
    ASSERT_NE(plugin.effect, nullptr);
    plugin.start(44100.0f, 512);
    ASSERT_EQ(plugin.effect->initialDelay, kLatency44100);
    HostCalls::clear();
    plugin.dispatch(effMainsChanged, 0, 0);
    plugin.start(96000.0f, 512);
    EXPECT_EQ(HostCalls::count(kHostIOChanged), 1);
    EXPECT_EQ(HostCalls::count(kHeadersIOChanged), 0);
    EXPECT_EQ(plugin.effect->initialDelay, kLatency96000);
}
} // namespace
