#include "tests/support/SineFit.h"

#include "tests/support/ReferenceDFT.h"

#include <cmath>

namespace
{
const double kTwoPi = 6.283185307179586;

double windowSum(int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += 0.5 - 0.5 * std::cos(kTwoPi * i / (count - 1));
    return sum;
}

double hann(int i, int count)
{
    return 0.5 - 0.5 * std::cos(kTwoPi * i / count);
}

struct BandEnergy
{
    double tone = 0.0;
    double residual = 0.0;
};

// Energy of the Hann-windowed block within 3 % of cyclesPerSample, and outside it.
BandEnergy bandEnergy(const float* x, int count, double cyclesPerSample)
{
    std::vector<float> windowed(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        windowed[static_cast<std::size_t>(i)] = static_cast<float>(hann(i, count) * x[i]);
    const auto spectrum = ReferenceDFT::spectrum(windowed);
    BandEnergy energy;
    for (std::size_t k = 1; k < spectrum.size(); ++k)
    {
        const double e = static_cast<double>(std::norm(spectrum[k]));
        const double offset = std::fabs(static_cast<double>(k) / count - cyclesPerSample);
        (offset <= 0.03 * cyclesPerSample ? energy.tone : energy.residual) += e;
    }
    return energy;
}

double windowedMagnitude(const float* x, int count, double cyclesPerSample)
{
    double re = 0.0;
    double im = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double w = (0.5 - 0.5 * std::cos(kTwoPi * i / (count - 1))) * x[i];
        re += w * std::cos(kTwoPi * cyclesPerSample * i);
        im -= w * std::sin(kTwoPi * cyclesPerSample * i);
    }
    return std::hypot(re, im);
}
} // namespace

std::vector<float> SineFit::tone(int count, double cyclesPerSample, double amplitude, double phase)
{
    std::vector<float> x(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        x[static_cast<std::size_t>(i)] = static_cast<float>(amplitude * std::sin(kTwoPi * cyclesPerSample * i + phase));
    return x;
}

double SineFit::frequency(const float* x, int count, double guess)
{
    // Coarse scan at a quarter bin, then golden section inside the best lobe.
    const double bin = 1.0 / count;
    double best = guess;
    double bestMagnitude = -1.0;
    for (double f = guess * 0.9; f <= guess * 1.1; f += bin * 0.25)
    {
        const double m = windowedMagnitude(x, count, f);
        if (m > bestMagnitude)
        {
            bestMagnitude = m;
            best = f;
        }
    }
    const double ratio = 0.6180339887498949;
    double lo = best - bin * 0.5;
    double hi = best + bin * 0.5;
    double a = hi - ratio * (hi - lo);
    double b = lo + ratio * (hi - lo);
    double ma = windowedMagnitude(x, count, a);
    double mb = windowedMagnitude(x, count, b);
    while (hi - lo > bin * 1e-7)
    {
        if (ma > mb)
        {
            hi = b;
            b = a;
            mb = ma;
            a = hi - ratio * (hi - lo);
            ma = windowedMagnitude(x, count, a);
        }
        else
        {
            lo = a;
            a = b;
            ma = mb;
            b = lo + ratio * (hi - lo);
            mb = windowedMagnitude(x, count, b);
        }
    }
    return 0.5 * (lo + hi);
}

double SineFit::amplitude(const float* x, int count, double cyclesPerSample)
{
    return 2.0 * windowedMagnitude(x, count, cyclesPerSample) / windowSum(count);
}

double SineFit::toneOverResidual(const float* x, int count, double cyclesPerSample)
{
    const BandEnergy energy = bandEnergy(x, count, cyclesPerSample);
    return 10.0 * std::log10(energy.tone / energy.residual);
}

// The tone as a(i) cos(phase[i]) + b(i) sin(phase[i]), a and b straight lines
// over the block, each term projected out on its own: with the Hann weight
// the four terms are orthogonal but for the tone's image at twice its
// frequency, which the window leaves far below the residuals measured.
double SineFit::trackedToneOverResidual(const float* x, const std::vector<double>& phase, double cyclesPerSample)
{
    const int count = static_cast<int>(phase.size());
    const double centre = 0.5 * (count - 1);
    double sum[4] = {};
    double norm[4] = {};
    for (int i = 0; i < count; ++i)
    {
        const double w = hann(i, count);
        const double t = (i - centre) / count;
        const double terms[4] = {std::cos(phase[i]), std::sin(phase[i]), t * std::cos(phase[i]), t * std::sin(phase[i])};
        for (int j = 0; j < 4; ++j)
        {
            sum[j] += w * terms[j] * x[i];
            norm[j] += w * terms[j] * terms[j];
        }
    }
    // The tone's windowed energy as its one-sided spectrum holds it (Parseval),
    // so that a tone narrower than a bin still counts whole.
    double tone = 0.0;
    std::vector<float> rest(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const double t = (i - centre) / count;
        const double a = sum[0] / norm[0] + t * sum[2] / norm[2];
        const double b = sum[1] / norm[1] + t * sum[3] / norm[3];
        const double fitted = a * std::cos(phase[i]) + b * std::sin(phase[i]);
        tone += 0.5 * count * std::pow(hann(i, count) * fitted, 2.0);
        rest[static_cast<std::size_t>(i)] = static_cast<float>(x[i] - fitted);
    }
    return 10.0 * std::log10(tone / bandEnergy(rest.data(), count, cyclesPerSample).residual);
}
