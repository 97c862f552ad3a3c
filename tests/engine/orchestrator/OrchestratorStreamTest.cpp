/*
 * Checks that the engine at pitch one is a pure delay by its reported latency. Each test streams
 * input through an EngineRig engine with EngineStream. It then compares the output, shifted back
 * by getLatency(), with the same input passed through the final sinc filter alone. The cases cover
 * several sample rates and channel counts, a single impulse, and tones spread around the band
 * split.
 */
#include "engine/marks/CPitchMarksIf.h"
#include "engine/orchestrator/ClumoraProDirect.h"
#include "engine/resample/CResampleBase.h"
#include "tests/engine/orchestrator/EngineRig.h"
#include "tests/engine/orchestrator/EngineStream.h"
#include "tests/support/MixedMaterial.h"
#include "tests/support/SignalGenerator.h"
#include "tests/support/SineFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// The input through the engine's last stage alone: its sinc resampler at
// ratio 1, which low-passes and scales but does not delay.
std::vector<float> throughFinalFilter(const std::vector<float>& input)
{
    const int frames = static_cast<int>(input.size());
    CResampleBase* resampler = nullptr;
    EXPECT_EQ(createResampler(&resampler, 3, frames, 1, 0, 0), kStatusOk);
    std::vector<float> output(input.size(), 0.0f);
    const int produced = resampleProcess(resampler, input.data(), output.data(), 1.0f, 1.0f, 1, frames);
    // The resampler reports how many frames it produced, and the reference is cut to that count.
    output.resize(static_cast<std::size_t>(produced));
    destroyResampler(&resampler);
    return output;
}

// Correlation coefficient of output[i] and reference[i - delay] over i in [from, to).
double correlation(const std::vector<float>& output, const std::vector<float>& reference, int delay, int from, int to)
{
    double xy = 0.0;
    double xx = 0.0;
    double yy = 0.0;
    for (int i = from; i < to; ++i)
    {
        const double x = output[static_cast<std::size_t>(i)];
        const double y = reference[static_cast<std::size_t>(i - delay)];
        xy += x * y;
        xx += x * x;
        yy += y * y;
    }
    // Callers must pass a range where both vectors carry signal, and from must be at least delay
    // so that i - delay stays within the reference.
    return xy / std::sqrt(xx * yy);
}

TEST(OrchestratorStream, AtPitchOneTheOutputIsTheInputDelayedByTheLatency)
{
    const struct
    {
        float sampleRate;
        int channels;
    } cases[] = {{22050.0f, 1}, {44100.0f, 1}, {44100.0f, 2}, {48000.0f, 3}, {96000.0f, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.sampleRate << " Hz");
        const EngineRig rig(c.channels, c.sampleRate);
        const int frames = static_cast<int>(6.0f * c.sampleRate);
        EngineStream::Channels input;
        for (int channel = 0; channel < c.channels; ++channel)
            input.push_back(MixedMaterial::make(frames, c.sampleRate, 11u + static_cast<unsigned>(channel)));
        EngineStream stream(rig.engine, c.channels);
        stream.run(input);

        const int latency = rig.engine->getLatency();
        // Measuring starts two frame sizes past the latency, so the start of the stream is left
        // out of the correlation.
        const int from = latency + 2 * rig.direct()->getFrameSize();
        for (int channel = 0; channel < c.channels; ++channel)
        {
            const std::vector<float> reference = throughFinalFilter(input[static_cast<std::size_t>(channel)]);
            const std::vector<float>& output = stream.output()[static_cast<std::size_t>(channel)];
            const int to = static_cast<int>(output.size());
            // Near-perfect correlation at the latency, together with a clearly lower one a single
            // sample later, pins the delay to the exact frame.
            EXPECT_GE(correlation(output, reference, latency, from, to), 0.999) << "channel " << channel;
            EXPECT_LT(correlation(output, reference, latency + 1, from, to), 0.99) << "channel " << channel;
        }
    }
}

TEST(OrchestratorStream, AnImpulseComesOutExactlyTheLatencyLater)
{
    for (const float sampleRate : {22050.0f, 44100.0f, 96000.0f})
    {
        const EngineRig rig(1, sampleRate);
        std::vector<float> input(static_cast<std::size_t>(sampleRate), 0.0f);
        // The impulse sits a third of the way into one second of silence, and the peak is searched
        // over the whole output.
        const int at = static_cast<int>(sampleRate / 3.0f);
        input[static_cast<std::size_t>(at)] = 1.0f;
        EngineStream stream(rig.engine, 1);
        stream.run({input});
        const std::vector<float>& output = stream.output()[0];
        const auto peak = std::max_element(output.begin(), output.end(),
                                           [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        // The delay is the index of the largest magnitude, less the position of the impulse.
        const int delay = static_cast<int>(peak - output.begin()) - at;
        EXPECT_EQ(delay, rig.engine->getLatency()) << sampleRate;
        // Both bands arrive together: what is left beside the peak is the
        // final filter's symmetric ringing.
        EXPECT_NEAR(peak[-1], peak[1], 1e-4f) << sampleRate;
    }
}

TEST(OrchestratorStream, TonesAroundTheBandSplitKeepTheirLevel)
{
    const EngineRig rig(1, 44100.0f);
    constexpr int kToneFrames = 8192;
    constexpr int kMeasured = 4096;
    std::vector<double> frequencies;
    // This gives 23 tones, each 8192 frames long, one after another from 1000 Hz to 3200 Hz in
    // steps of 100 Hz.
    for (double f = 1000.0; f <= 3200.0; f += 100.0)
        frequencies.push_back(f);
    std::vector<float> input;
    for (const double f : frequencies)
    {
        const std::vector<float> tone = SignalGenerator::sine(f, 0.5, 44100.0, kToneFrames);
        input.insert(input.end(), tone.begin(), tone.end());
    }
    // One more tone length of silence is appended, so the delayed output still covers the last
    // tone's measured window.
    input.resize(input.size() + kToneFrames, 0.0f);
    EngineStream stream(rig.engine, 1);
    stream.run({input});
    const std::vector<float> reference = throughFinalFilter(input);
    const std::vector<float>& output = stream.output()[0];
    const int latency = rig.engine->getLatency();
    for (std::size_t k = 0; k < frequencies.size(); ++k)
    {
        // Each window skips the first 2048 frames of its tone, away from the step between tones.
        // For example, the tone at k = 2 is measured from frame 18432.
        const int start = static_cast<int>(k) * kToneFrames + 2048;
        // This is the frequency in cycles per sample, for example 1000 / 44100 ≈ 0.0227.
        const double cycles = frequencies[k] / 44100.0;
        const double expected = SineFit::amplitude(reference.data() + start, kMeasured, cycles);
        const double measured = SineFit::amplitude(output.data() + start + latency, kMeasured, cycles);
        // The level through the engine must match the filtered input within 0.03 dB.
        EXPECT_NEAR(20.0 * std::log10(measured / expected), 0.0, 0.03) << frequencies[k] << " Hz";
    }
}
} // namespace
