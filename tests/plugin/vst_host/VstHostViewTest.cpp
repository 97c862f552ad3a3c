// What a host's generic view of the parameters reads, and what it hears back
// when it restores a session.
#include "RecordingVstHost.h"
#include "SavedState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr int kPitch = 0;
constexpr int kTimbre = 1;
constexpr int kInput = 2;
constexpr int kBlock = 512;

struct Saved
{
    const char* what;
    float values[3];
    bool linked;
};

// A state as the plug-in saves it.
std::vector<char> stateBlock(const Saved& saved)
{
    return savedState(saved.values[kPitch], saved.values[kTimbre], saved.values[kInput], saved.linked);
}

void runBlocks(RecordingVstHost& host, int count)
{
    std::vector<float> input(static_cast<std::size_t>(count * kBlock));
    std::vector<float> output(input.size());
    host.run(input, output, 0, input.size(), kBlock);
}

// The steps of a host's restore: a parameter by its index, the chunk, or a
// block that the host runs meanwhile.
constexpr int kChunk = -1;
constexpr int kOneBlock = -2;

// Hosts restore a session on a fresh instance (link on, offset 0) by setting
// the saved parameters and handing over the saved chunk, in their own order.
// Once all is restored they hear no automation back and read the values as
// saved; an edit of theirs afterwards is told with its linked partner.
TEST(VstHostView, RestoringASessionEchoesNothing)
{
    const Saved linked = {"saved linked, Timbre 3 st below Pitch", {0.7916667f, 0.6666667f, 0.4f}, true};
    const Saved unlinked = {"saved unlinked", {0.7916667f, 0.375f, 0.4f}, false};
    // Without the chunk the link stays as a fresh instance has it: Timbre on Pitch.
    const Saved linkedEven = {"saved linked, Timbre on Pitch", {0.7916667f, 0.7916667f, 0.1f}, true};
    const struct
    {
        const char* order;
        const Saved& saved;
        std::vector<int> steps;
        bool running;
    } cases[] = {
        {"Timbre, Input, Pitch, chunk", linked, {kTimbre, kInput, kPitch, kChunk}, false},
        {"Timbre, Input, Pitch, chunk", unlinked, {kTimbre, kInput, kPitch, kChunk}, false},
        {"Pitch, Timbre, Input, chunk", unlinked, {kPitch, kTimbre, kInput, kChunk}, false},
        {"chunk, Timbre, Input, Pitch", linked, {kChunk, kTimbre, kInput, kPitch}, false},
        {"chunk, Pitch, Timbre, Input", unlinked, {kChunk, kPitch, kTimbre, kInput}, false},
        {"Pitch, Timbre, Input", linkedEven, {kPitch, kTimbre, kInput}, false},
        {"Timbre, Input, Pitch", linkedEven, {kTimbre, kInput, kPitch}, false},
        {"chunk alone", unlinked, {kChunk}, false},
        {"running: Timbre, Input, a block, Pitch, chunk", unlinked, {kTimbre, kInput, kOneBlock, kPitch, kChunk}, true},
        {"running: Pitch, a block, Timbre, Input", linkedEven, {kPitch, kOneBlock, kTimbre, kInput}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.saved.what) + ": " + c.order);
        RecordingVstHost host;
        ASSERT_NE(host.effect, nullptr) << dlerror();
        if (c.running)
            host.start(44100.0f, kBlock);
        std::vector<char> state = stateBlock(c.saved);
        for (const int step : c.steps)
        {
            if (step == kChunk)
                host.dispatch(effSetChunk, 0, static_cast<t_fstPtrInt>(state.size()), state.data());
            else if (step == kOneBlock)
                runBlocks(host, 1);
            else
                host.setParameter(step, c.saved.values[step]);
        }
        if (!c.running)
            host.start(44100.0f, kBlock);
        runBlocks(host, 8);
        EXPECT_EQ(RecordingVstHost::reports().size(), 0u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(host.getParameter(i), c.saved.values[i]) << "parameter " << i;

        // The host's own edit afterwards: the linked partner follows and is told.
        host.setParameter(kPitch, 0.25f);
        runBlocks(host, 2);
        const float offset = c.saved.values[kTimbre] - c.saved.values[kPitch];
        const bool wasLinked = c.saved.linked;
        ASSERT_EQ(RecordingVstHost::reports().size(), wasLinked ? 1u : 0u);
        if (wasLinked)
        {
            EXPECT_EQ(RecordingVstHost::reports()[0].index, kTimbre);
            EXPECT_NEAR(RecordingVstHost::reports()[0].value, 0.25f + offset, 1e-6f);
            EXPECT_EQ(RecordingVstHost::reports()[0].value, host.getParameter(kTimbre));
        }
    }
}

// A host set past the lower end is held, shown and saved as 0, never as a
// negative zero: the state once read Pitch="-0".
TEST(VstHostView, HostSetBelowTheRangeSavesNoNegativeZero)
{
    RecordingVstHost host;
    ASSERT_NE(host.effect, nullptr) << dlerror();
    host.setParameter(kPitch, -1.0f);
    EXPECT_FALSE(std::signbit(host.getParameter(kPitch)));
    char display[64] = {};
    host.dispatch(effGetParamDisplay, kPitch, 0, display);
    EXPECT_STREQ(display, "-12.00");
    void* chunk = nullptr;
    const auto size = host.dispatch(effGetChunk, 0, 0, &chunk);
    ASSERT_GT(size, 8);
    const std::string saved(static_cast<const char*>(chunk) + 8, static_cast<std::size_t>(size) - 8);
    EXPECT_NE(saved.find("Pitch=\"0\""), std::string::npos) << saved;
}

// Generic interfaces read Pitch and Timbre in semitones, with the unit apart
// from the number; Input is a bare number.
TEST(VstHostView, PitchAndTimbreAreLabelledInSemitones)
{
    RecordingVstHost host;
    ASSERT_NE(host.effect, nullptr) << dlerror();
    host.setParameter(kPitch, 0.7916667f);
    const struct
    {
        int index;
        const char* label;
        const char* display;
    } cases[] = {{kPitch, "st", "7.00"}, {kTimbre, "st", "7.00"}, {kInput, "", "0.24"}};
    for (const auto& c : cases)
    {
        char label[64] = {};
        char display[64] = {};
        host.dispatch(effGetParamLabel, c.index, 0, label);
        host.dispatch(effGetParamDisplay, c.index, 0, display);
        EXPECT_STREQ(label, c.label) << c.index;
        EXPECT_STREQ(display, c.display) << c.index;
    }
}
} // namespace
