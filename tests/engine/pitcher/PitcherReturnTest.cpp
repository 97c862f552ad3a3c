#include "PitcherRun.h"
#include "tests/support/SignalGenerator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
enum class Material
{
    noise,
    tones,
    bursts,
    voice,
};

const char* nameOf(Material m)
{
    switch (m)
    {
    case Material::noise:
        return "noise";
    case Material::tones:
        return "tones";
    case Material::bursts:
        return "bursts";
    case Material::voice:
        return "voice";
    }
    return "";
}

void add(std::vector<float>& x, const std::vector<float>& y)
{
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] += y[i];
}

// A sung vowel with vibrato: harmonics of 150 Hz +- 2 % at 5 Hz under three resonances.
std::vector<float> voice(int rate, int frames)
{
    const double formants[][2] = {{700.0, 130.0}, {1220.0, 150.0}, {2600.0, 250.0}};
    std::vector<float> x(static_cast<std::size_t>(frames), 0.0f);
    double phase = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double f0 = 150.0 * (1.0 + 0.02 * std::sin(2.0 * M_PI * 5.0 * static_cast<double>(i) / rate));
        phase += 2.0 * M_PI * f0 / rate;
        double v = 0.0;
        for (int k = 1; k * f0 < 8000.0; ++k)
        {
            double gain = 0.004;
            for (const auto& f : formants)
                gain += 0.2 * std::exp(-0.5 * std::pow((k * f0 - f[0]) / f[1], 2.0));
            v += gain * std::sin(k * phase + 0.3 * k * k);
        }
        x[i] = static_cast<float>(v);
    }
    return x;
}

// 60 ms Hann-shaped bursts, five a second, of noise and of a 1 kHz tone in turn.
std::vector<float> bursts(int rate, int frames)
{
    const std::vector<float> noise = SignalGenerator::uniformNoise(frames, 11, 0.4f);
    std::vector<float> x(static_cast<std::size_t>(frames), 0.0f);
    const int length = rate * 6 / 100;
    for (int b = 0; (b + 1) * rate / 5 < frames; ++b)
        for (int i = 0; i < length; ++i)
        {
            const auto at = static_cast<std::size_t>(b * rate / 5 + i);
            const double v = b % 2 == 0 ? noise[at] : 0.4 * std::sin(2.0 * M_PI * 1000.0 * i / rate);
            x[at] = static_cast<float>((0.5 - 0.5 * std::cos(2.0 * M_PI * i / length)) * v);
        }
    return x;
}

std::vector<float> material(Material m, int rate, int frames)
{
    switch (m)
    {
    case Material::noise:
        return SignalGenerator::uniformNoise(frames, 7, 0.3f);
    case Material::tones:
    {
        // One tone in each of the engine's two bands.
        std::vector<float> x = SignalGenerator::sine(440.0, 0.3, rate, frames);
        add(x, SignalGenerator::sine(5000.0, 0.2, rate, frames, 1.0));
        return x;
    }
    case Material::bursts:
        return bursts(rate, frames);
    case Material::voice:
        return voice(rate, frames);
    }
    return {};
}

float semitones(int n)
{
    return std::pow(2.0f, static_cast<float>(n) / 12.0f);
}

// From a frame on, a pitch shift in semitones and a formant factor.
struct Setting
{
    int from;
    int semitones;
    float formant;
};

// Streams the channels through one pitcher in 512-frame blocks, each block
// under the last setting that starts at or before it.
std::vector<std::vector<float>> render(std::vector<std::vector<float>> signal, int rate,
                                       const std::vector<Setting>& settings)
{
    constexpr int kBlock = 512;
    CLumoraRTPitcher* pitcher = nullptr;
    EXPECT_EQ(createRTPitcher(&pitcher, rate, static_cast<int>(signal.size())), kStatusOk);
    std::vector<float*> channels(signal.size());
    const int frames = static_cast<int>(signal[0].size());
    for (int start = 0; start + kBlock <= frames; start += kBlock)
    {
        for (const Setting& s : settings)
            if (s.from <= start)
            {
                pitcher->setPitchFactor(semitones(s.semitones));
                pitcher->setFormantFactor(s.formant);
            }
        for (std::size_t c = 0; c < signal.size(); ++c)
            channels[c] = signal[c].data() + start;
        pitcher->process(channels.data(), kBlock, channels.data());
    }
    destroyObject(&pitcher);
    return signal;
}

// What is left of reference after subtracting x delayed by lag frames, over
// count frames from start, in dB of the reference.
double nullDepth(const std::vector<float>& x, const std::vector<float>& reference, int start, int count, int lag)
{
    double residual = 0.0, power = 0.0;
    for (int i = start; i < start + count; ++i)
    {
        const double r = reference[static_cast<std::size_t>(i)];
        const double d = static_cast<double>(x[static_cast<std::size_t>(i + lag)]) - r;
        residual += d * d;
        power += r * r;
    }
    return residual == 0.0 ? -400.0 : 10.0 * std::log10(residual / power);
}

// The lag within +-20 frames at which x nulls deepest against the reference.
int delayAgainst(const std::vector<float>& x, const std::vector<float>& reference, int start, int count)
{
    int best = 0;
    double deepest = nullDepth(x, reference, start, count, 0);
    for (int lag = -20; lag <= 20; ++lag)
    {
        const double depth = nullDepth(x, reference, start, count, lag);
        if (depth < deepest)
        {
            deepest = depth;
            best = lag;
        }
    }
    return best;
}

// Over count frames from start: the output nulls against a fresh start's, and
// nowhere deeper than without delay.
void expectAsFromAFreshStart(const std::vector<float>& out, const std::vector<float>& fresh, int start, int count)
{
    EXPECT_LT(nullDepth(out, fresh, start, count, 0), -60.0);
    EXPECT_EQ(delayAgainst(out, fresh, start, count), 0);
}

// Back at 0 semitones, a second after the change the output is what a fresh
// start at 0 semitones gives for the same input, with the same delay: neither
// the phases the vocoder gathered while shifted nor the few frames of drift
// of the time line stay behind. Shifts from the start of the stream or after
// half a second at 0 semitones, with the formants kept or moved along; the
// voice keeps its formants moved up by a factor of 1.25 throughout.
TEST(PitcherReturn, BackAtZeroSemitonesTheOutputIsAFreshStarts)
{
    const Material materials[] = {Material::noise, Material::tones, Material::bursts, Material::voice};
    for (const int rate : {44100, 48000, 96000})
        for (const Material m : materials)
        {
            const std::vector<float> in = material(m, rate, 4 * rate);
            const float formant = m == Material::voice ? 1.25f : 1.0f;
            const std::vector<float> fresh = render({in}, rate, {{0, 0, formant}})[0];
            int variant = static_cast<int>(m);
            for (const int shift : {-12, -7, -5, -1, 1, 5, 7, 12})
            {
                const bool kept = variant % 2 == 1;
                const int from = (variant / 2) % 2 == 0 ? 0 : rate / 2;
                ++variant;
                const int back = 2 * rate;
                const std::vector<float> out =
                    render({in}, rate, {{from, shift, kept ? semitones(shift) : formant}, {back, 0, formant}})[0];
                SCOPED_TRACE(testing::Message() << nameOf(m) << " at " << rate << " Hz, back from " << shift
                                                << " semitones" << (kept ? " with the formants kept" : "")
                                                << (from == 0 ? ", shifted from the start" : ""));
                expectAsFromAFreshStart(out, fresh, back + rate, rate - 32);
            }
        }
}

// A session that moves the pitch to +7, back to 0, to -5 and back to 0 again
// without a reset: every pass at 0 semitones is a fresh start's output once
// it has settled, in both channels of a stereo pair.
TEST(PitcherReturn, EveryPassAtZeroSemitonesOfASessionIsAFreshStarts)
{
    const int rate = 48000;
    const int pass = 2 * rate;
    std::vector<float> left = SignalGenerator::sine(440.0, 0.3, rate, 5 * pass);
    add(left, bursts(rate, 5 * pass));
    const std::vector<std::vector<float>> in = {left, SignalGenerator::uniformNoise(5 * pass, 3, 0.3f)};
    const auto fresh = render(in, rate, {});
    const auto out =
        render(in, rate, {{pass, 7, semitones(7)}, {2 * pass, 0, 1.0f}, {3 * pass, -5, 1.0f}, {4 * pass, 0, 1.0f}});
    for (std::size_t c = 0; c < in.size(); ++c)
        for (const int from : {2 * pass, 4 * pass})
        {
            SCOPED_TRACE(testing::Message() << "channel " << c << ", back at " << from / rate << " s");
            expectAsFromAFreshStart(out[c], fresh[c], from + rate, pass - rate - 32);
        }
}
} // namespace
