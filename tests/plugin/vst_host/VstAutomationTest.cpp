#include "RecordingVstHost.h"
#include "SavedState.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kPitch = 0;
constexpr int kTimbre = 1;

// A saved state with the given Pitch, Timbre and link, Input at its default.
std::vector<char> stateBlock(float pitch, float timbre, bool linked)
{
    return savedState(pitch, timbre, 0.238095239f, linked);
}

struct Told
{
    int index;
    float value;
};

constexpr int kBlock = 512;

// The blocks a host runs after its calls; what the host must hear of its own
// sets comes with the second of them, once its call sequence is over.
void runBlocks(RecordingVstHost& host, int count)
{
    std::vector<float> input(static_cast<std::size_t>(count * kBlock));
    std::vector<float> output(input.size());
    host.run(input, output, 0, input.size(), kBlock);
}

// With the link on (Timbre = Pitch + offset) the host hears of every value
// the processor holds other than the one the host set: the partner that the
// link moved, or the host's own value that the link or its limit replaced.
// The host's own value, kept, is not sent back; unlinked, nothing is told.
// The host hears it at its second block after the set, on the thread that
// runs it, and not before.
TEST(VstHostAutomation, TheHostIsToldOfTheValuesTheLinkSets)
{
    struct Case
    {
        const char* what;
        bool linked;
        float timbre;
        int index;
        float value;
        std::vector<Told> told;
        float pitchAfter;
        float timbreAfter;
    } const cases[] = {
        {"linked, Pitch moves Timbre", true, 0.5f, kPitch, 0.75f, {{kTimbre, 0.75f}}, 0.75f, 0.75f},
        {"linked, Timbre is replaced by Pitch", true, 0.5f, kTimbre, 0.25f, {{kTimbre, 0.5f}}, 0.5f, 0.5f},
        {"linked with offset 0.1", true, 0.6f, kPitch, 0.3f, {{kTimbre, 0.4f}}, 0.3f, 0.4f},
        {"linked, Pitch limited by Timbre's range", true, 0.6f, kPitch, 0.95f, {{kPitch, 0.9f}, {kTimbre, 1.0f}}, 0.9f, 1.0f},
        {"unlinked Pitch", false, 0.5f, kPitch, 0.75f, {}, 0.75f, 0.5f},
        {"unlinked Timbre", false, 0.5f, kTimbre, 0.25f, {}, 0.5f, 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RecordingVstHost host;
        ASSERT_NE(host.effect, nullptr) << dlerror();
        std::vector<char> state = stateBlock(0.5f, c.timbre, c.linked);
        host.dispatch(effSetChunk, 0, static_cast<t_fstPtrInt>(state.size()), state.data());
        host.start(44100.0f, kBlock);
        RecordingVstHost::reports().clear();

        host.setParameter(c.index, c.value);
        runBlocks(host, 1);
        EXPECT_TRUE(RecordingVstHost::reports().empty());
        runBlocks(host, 1);
        const std::vector<RecordingVstHost::Report>& reports = RecordingVstHost::reports();
        ASSERT_EQ(reports.size(), c.told.size());
        for (std::size_t i = 0; i < reports.size(); ++i)
        {
            EXPECT_EQ(reports[i].index, c.told[i].index);
            EXPECT_NEAR(reports[i].value, c.told[i].value, 1e-6f);
            EXPECT_EQ(reports[i].value, host.getParameter(reports[i].index)) << "what the host is told is what it reads";
            EXPECT_EQ(reports[i].thread, std::this_thread::get_id());
        }
        EXPECT_NEAR(host.getParameter(kPitch), c.pitchAfter, 1e-6f);
        EXPECT_NEAR(host.getParameter(kTimbre), c.timbreAfter, 1e-6f);
    }
}

// A host that sets every value it is told, or sets a told value again, starts
// no further reports; a change from another thread is told on the thread that
// processes, with no hop through a message thread.
TEST(VstHostAutomation, ReportsNeitherLoopNorLeaveTheCallingThread)
{
    RecordingVstHost host;
    ASSERT_NE(host.effect, nullptr);
    host.start(44100.0f, kBlock);
    RecordingVstHost::writesReportsBack() = true;
    host.setParameter(kPitch, 0.75f);
    runBlocks(host, 2);
    host.setParameter(kTimbre, 0.75f);
    runBlocks(host, 4);
    ASSERT_EQ(RecordingVstHost::reports().size(), 1u);
    EXPECT_EQ(RecordingVstHost::reports()[0].index, kTimbre);

    RecordingVstHost::reports().clear();
    std::thread::id caller;
    std::thread other([&] {
        caller = std::this_thread::get_id();
        host.setParameter(kPitch, 0.25f);
        runBlocks(host, 2);
    });
    other.join();
    ASSERT_EQ(RecordingVstHost::reports().size(), 1u);
    EXPECT_EQ(RecordingVstHost::reports()[0].index, kTimbre);
    EXPECT_EQ(RecordingVstHost::reports()[0].value, 0.25f);
    EXPECT_EQ(RecordingVstHost::reports()[0].thread, caller);
    EXPECT_EQ(host.getParameter(kTimbre), 0.25f);
}
} // namespace
