#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

// Percussive hits out of digital silence and the measures of how an attack
// comes through: the 10-90 % rise of its envelope, the energy leaking ahead of
// it, and where its envelope first reaches 10 %.
namespace Hits
{
enum class Kind
{
    Thump,
    Noise,
    Pluck,
    Click,
    NoiseOnLowTone
};

inline const char* name(Kind kind)
{
    const char* const names[] = {"low thump", "noise burst", "plucked note", "click", "noise burst on a low tone"};
    return names[static_cast<int>(kind)];
}

struct Train
{
    std::vector<float> signal;
    std::vector<int> onsets;
};

// A perfect shift of the hits: the thump's and the plucks' frequencies scaled
// by `factor`, the plucks' harmonics kept up to 6 kHz with the formants or
// moved with them. Noise and a click are what they are at any shift.
struct Shift
{
    double factor = 1.0;
    bool formantsKept = true;
};

// A thump falls from 250 to 55 Hz within 50 ms; the plucked notes (110 to
// 290 Hz, harmonics falling as 1/h^2 up to 6 kHz) and the noise start at full
// level, the noise also over a 70 Hz tone starting at a zero crossing. Each hit fades to zero before the next, which meets the engine's
// hops at another phase.
inline float hitSample(Kind kind, int i, int hit, int rate, std::mt19937& random, const Shift& shift)
{
    const double t = static_cast<double>(i) / rate;
    switch (kind)
    {
    case Kind::Thump:
    {
        const double phase = 2.0 * M_PI * shift.factor * (55.0 * t + 195.0 * 0.025 * (1.0 - std::exp(-t / 0.025)));
        return static_cast<float>(0.8 * std::exp(-t / 0.12) * std::sin(phase));
    }
    case Kind::Noise:
        return static_cast<float>(0.6 * std::exp(-t / 0.05) * std::uniform_real_distribution<double>(-1.0, 1.0)(random));
    case Kind::Pluck:
    {
        const double f0 = shift.factor * 110.0 * std::pow(2.0, hit / 5.0);
        double v = 0.0;
        const double top = shift.formantsKept ? 6000.0 : 6000.0 * shift.factor;
        for (int h = 1; h * f0 < top; ++h)
            v += 0.5 / (h * h) * std::sin(2.0 * M_PI * h * f0 * t);
        return static_cast<float>(std::exp(-t / 0.2) * v);
    }
    case Kind::NoiseOnLowTone:
        return static_cast<float>(0.5 * std::exp(-t / 0.04) * std::uniform_real_distribution<double>(-1.0, 1.0)(random) +
                                  0.4 * std::exp(-t / 0.12) * std::sin(2.0 * M_PI * 70.0 * shift.factor * t));
    default:
        return i == 0 ? 0.8f : 0.0f;
    }
}

// count hits of one kind, then `tail` frames of silence.
inline Train train(Kind kind, int rate, int count, int tail, const Shift& shift = {})
{
    const int length = rate * 3 / 10;
    const int fade = rate / 50;
    const int spacing = rate / 2 + 37;
    Train hits{std::vector<float>(static_cast<std::size_t>(rate / 4 + count * spacing + tail), 0.0f), {}};
    std::mt19937 random(7);
    for (int hit = 0; hit < count; ++hit)
    {
        const int onset = rate / 4 + hit * spacing;
        for (int i = 0; i < length; ++i)
        {
            const double gain = std::min(1.0, static_cast<double>(length - i) / fade);
            hits.signal[static_cast<std::size_t>(onset + i)] = static_cast<float>(gain * hitSample(kind, i, hit, rate, random, shift));
        }
        hits.onsets.push_back(onset);
    }
    return hits;
}

inline void fft(std::vector<std::complex<double>>& x, bool inverse)
{
    const std::size_t n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1)
    {
        const double angle = (inverse ? 2.0 : -2.0) * M_PI / static_cast<double>(length);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += length)
        {
            std::complex<double> w(1.0, 0.0);
            for (std::size_t k = 0; k < length / 2; ++k, w *= step)
            {
                const std::complex<double> u = x[i + k];
                const std::complex<double> v = x[i + k + length / 2] * w;
                x[i + k] = u + v;
                x[i + k + length / 2] = u - v;
            }
        }
    }
}

// Envelope of the 8192 frames about `centre` (index 4096): the analytic
// signal's power averaged over `span` frames about each frame, and its root.
inline std::vector<double> envelope(const std::vector<float>& x, int centre, int span)
{
    constexpr int kLength = 8192;
    std::vector<std::complex<double>> a(kLength);
    for (int i = 0; i < kLength; ++i)
        a[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(centre - kLength / 2 + i)];
    fft(a, false);
    for (int k = 1; k < kLength / 2; ++k)
        a[static_cast<std::size_t>(k)] *= 2.0;
    for (int k = kLength / 2 + 1; k < kLength; ++k)
        a[static_cast<std::size_t>(k)] = 0.0;
    fft(a, true);
    const int half = span / 2;
    std::vector<double> power(kLength + 1, 0.0);
    for (int i = 0; i < kLength; ++i)
        power[static_cast<std::size_t>(i + 1)] = power[static_cast<std::size_t>(i)] + std::norm(a[static_cast<std::size_t>(i)]) / (1.0 * kLength * kLength);
    std::vector<double> e(kLength, 0.0);
    for (int i = half; i < kLength - half; ++i)
        e[static_cast<std::size_t>(i)] = std::sqrt((power[static_cast<std::size_t>(i + half + 1)] - power[static_cast<std::size_t>(i - half)]) / (2 * half + 1));
    return e;
}

struct Attack
{
    // Frames from the onset to where the envelope over 1 ms first reaches
    // 10 % of its level, and from there to 90 %: the level is the peak within
    // 50 ms of the onset over 5 ms, which sees past the beats of partials.
    double start;
    double rise;
    // Energy from 30 to 2 ms before the onset against the 28 ms after it, dB.
    double preEcho;
};

inline Attack attack(const std::vector<float>& x, int onset, int rate)
{
    const std::vector<double> e = envelope(x, onset, rate / 1000);
    const std::vector<double> level = envelope(x, onset, rate / 200);
    const int at = 4096;
    const int from = at - rate * 30 / 1000;
    const double peak = *std::max_element(level.begin() + at, level.begin() + at + rate / 20);
    int first = from;
    while (e[static_cast<std::size_t>(first)] < 0.1 * peak)
        ++first;
    int top = first;
    while (e[static_cast<std::size_t>(top)] < 0.9 * peak)
        ++top;
    double before = 0.0;
    double after = 0.0;
    const int span = rate * 28 / 1000;
    for (int i = 0; i < span; ++i)
    {
        const double b = x[static_cast<std::size_t>(onset - rate * 30 / 1000 + i)];
        const double a = x[static_cast<std::size_t>(onset + i)];
        before += b * b;
        after += a * a;
    }
    return {static_cast<double>(first - at), static_cast<double>(top - first), 10.0 * std::log10((before + 1e-30) / after)};
}
} // namespace Hits
