#include "engine/onsets/COnsetDetector.h"
#include "engine/pvoc/COnsetPlacement.h"
#include "engine/split/CFFTSplit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr int kWindow = 4096;
constexpr int kHop = 512;
constexpr int kStart = 6 * kHop + 100;
// The frames before an onset leave out the two 32-sample blocks ahead of it too.
constexpr int kLeadingEdge = 64;

// Noise at `floor` up to `start`, then at `level` for 100 ms, reached over
// `rise` samples along a Hann half.
std::vector<float> event(double floor, double level, int rise, int start = kStart)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<float> x(kStart + 4410);
    for (int i = 0; i < static_cast<int>(x.size()); ++i)
    {
        const int t = i - start;
        const double shape = t < 0 ? 0.0 : (t + 1 >= rise ? 1.0 : 0.5 - 0.5 * std::cos(M_PI * (t + 1) / rise));
        x[static_cast<std::size_t>(i)] = static_cast<float>((floor + (level - floor) * shape) * noise(random));
    }
    return x;
}

// The detector runs ahead of the frames, on the input on their time line.
struct Onsets
{
    explicit Onsets(const std::vector<float>& input)
    {
        EXPECT_TRUE(detector.allocate(32, 1));
        const float* in[] = {input.data()};
        detector.push(in, 1, static_cast<int>(input.size()));
        placement.setWindowLength(kWindow);
        placement.setDetector(&detector);
    }
    COnsetDetector detector;
    COnsetPlacement placement;
};

struct Placement
{
    bool found = false;
    // Where the onset lies in the input, as the first frame that holds it
    // finds it, and the frame that restarts on it.
    int at = -1;
    int restartFrame = -1;
    float shift = 0.0f;
};

Placement place(const std::vector<float>& x, float ratio)
{
    Onsets onsets(x);
    Placement placement;
    for (int frame = 0; (frame + 1) * kHop <= static_cast<int>(x.size()); ++frame)
    {
        onsets.placement.push(kHop, frame > 0);
        const OnsetFrame decision = onsets.placement.frame(ratio, kHop);
        if (!placement.found && decision.ignoreFrom < decision.ignoreTo)
        {
            placement.found = true;
            placement.at = decision.ignoreFrom + kLeadingEdge + kHop * (frame + 1) - kWindow;
        }
        if (decision.restart)
        {
            placement.restartFrame = frame;
            placement.shift = decision.shift;
        }
    }
    return placement;
}

// A hit is placed from the first frame whose window holds it, at its first
// sample, wherever it starts in a block.
TEST(OnsetPlacement, PlacesTheDetectorsHitFromItsFirstSample)
{
    for (int start = kStart; start < kStart + 32; start += 4)
    {
        const Placement placement = place(event(0.0, 0.5, 1, start), 1.5f);
        EXPECT_TRUE(placement.found) << start;
        EXPECT_EQ(placement.at, start) << start;
    }
}

// The lower band of a click at `start` through the band split at 44.1 kHz,
// half a split frame late, its formants warped by `formants`.
std::vector<float> lowBandClick(int start, float formants)
{
    std::vector<float> click(kStart + 4410, 0.0f);
    click[static_cast<std::size_t>(start)] = 0.8f;
    std::vector<float> low(click.size() + 1024, 0.0f);
    std::vector<float> high(low.size(), 0.0f);
    CFFTSplit* split = nullptr;
    EXPECT_EQ(createFFTSplit(&split, 44100, 1, 2000.0f, 1024, 0), kStatusOk);
    split->setFormantFactor(formants);
    float* in[] = {click.data()};
    float* lowOut[] = {low.data()};
    float* highOut[] = {high.data()};
    split->process(in, lowOut, highOut, static_cast<int>(click.size()), 0.0f);
    destroyObject(&split);
    return low;
}

double energy(const std::vector<float>& x, int from, int to)
{
    double sum = 0.0;
    for (int i = std::max(from, 0); i < to; ++i)
        sum += static_cast<double>(x[static_cast<std::size_t>(i)]) * x[static_cast<std::size_t>(i)];
    return sum;
}

// The band split spreads a click back over the samples ahead of it, up to
// 5 % of its energy. The frames before the one that restarts on the click stand for
// what precedes it: wherever it falls in a block, formants kept or moved by
// an octave, none analyses more than 0.5 % of the click's energy.
TEST(OnsetPlacement, FramesBeforeAHitLeaveOutItsLeadingEdge)
{
    for (const float formants : {1.0f, 2.0f})
        for (int start = kStart; start < kStart + 32; start += 4)
        {
            const std::vector<float> x = lowBandClick(start, formants);
            const double total = energy(x, 0, static_cast<int>(x.size()));
            std::vector<float> input(x.size(), 0.0f);
            input[static_cast<std::size_t>(start + 512)] = 0.8f;
            Onsets onsets(input);
            double analysed = 0.0;
            bool restarted = false;
            for (int frame = 0; !restarted && (frame + 1) * kHop <= static_cast<int>(x.size()); ++frame)
            {
                onsets.placement.push(kHop, frame > 0);
                const OnsetFrame decision = onsets.placement.frame(2.0f, kHop);
                restarted = decision.restart;
                const int first = (frame + 1) * kHop - kWindow;
                const int kept = decision.leavesOut() ? decision.ignoreFrom : kWindow;
                if (!restarted)
                    analysed = std::max(analysed, energy(x, first, first + kept));
            }
            EXPECT_TRUE(restarted) << formants << " " << start;
            EXPECT_LT(analysed, 0.005 * total) << formants << " " << start;
        }
}

// The frame that holds the onset within half a hop of its centre restarts on
// it, moved by the stretch's drift over the onset's distance from the centre;
// without a stretch nothing moves.
TEST(OnsetPlacement, RestartsWhereTheOnsetCrossesTheCentre)
{
    const std::vector<float> hit = event(0.0, 0.5, 1);
    // The onset lies 100 samples into hop 6; the window of frame 9 ends 1948
    // samples after it, so it lies 100 samples after the window's centre.
    const int frame = 9;
    const double offset = 100.0;
    for (const float ratio : {0.75f, 1.5f, 2.0f})
    {
        const Placement placement = place(hit, ratio);
        EXPECT_EQ(placement.restartFrame, frame) << ratio;
        EXPECT_NEAR(placement.shift, (ratio - 1.0) * offset, 1.0) << ratio;
    }
    EXPECT_FALSE(place(hit, 1.0f).found);
    EXPECT_EQ(place(hit, 1.0f).restartFrame, -1);
}
} // namespace
