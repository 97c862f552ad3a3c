/*
 * Estimates one frame's fundamental frequency and how voiced it is. analyse runs a fixed pipeline:
 * a Hann-windowed magnitude spectrum, peak emphasis below 200 Hz, and an autocorrelation of that
 * spectrum along its bins, so that a harmonic spacing shows as a peak at its lag. After
 * normalisation, a harmonic product and a harmonic sum each propose a lag. checkOctave, spreadAt,
 * harmonicity and decide then pick one lag, rate its voicing in dB and weigh it against earlier
 * frames through m_previousF0, m_lastReportedF0 and m_history, which reset clears. The member
 * arrays are scratch passed between steps, so the steps must run in order.
 */
#include "engine/tracker/CPTAnalysisNew.h"

#include "engine/PowerOfTwo.h"
#include "foundation/CvnlfFFT_If.h"
#include "foundation/VnlfFunctionTable.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr float kTwoPi = 6.2831855f;
constexpr float kTiny = 1e-25f;

// Whole bins below hz (truncated).
int binsFor(int fftSize, float hz, int sampleRate)
{
    // With 8192 points at 48000 Hz this gives 8192 × 25 / 48000 ≈ 4.27, so 4 bins.
    return static_cast<int>(static_cast<float>(fftSize) * hz / static_cast<float>(sampleRate));
}
} // namespace

// m_minBin and m_startBin scale with the FFT size: 44 and 28 at 8192 points, and 2 and 1 at 512.
CPTAnalysisNew::CPTAnalysisNew(int sampleRate, int fftSize, int windowLength)
    : m_sampleRate(static_cast<float>(sampleRate)),
      m_fftSize(fftSize),
      m_half(fftSize / 2),
      m_windowLength(windowLength),
      m_binHz(static_cast<float>(sampleRate) / static_cast<float>(fftSize)),
      m_minBin(fftSize * 44 / 8192),
      m_startBin(fftSize * 28 / 8192),
      m_bin25Hz(binsFor(fftSize, 25.0f, sampleRate))
{
    const VnlfFunctionTable& table = vnlfFunctionTable;
    const bool arrays = m_window.allocate(windowLength) && m_spectrum.allocate(fftSize) &&
                        m_emphasis.allocate(fftSize) && m_product.allocate(m_half) &&
                        m_harmonicSum.allocate(fftSize) && m_magnitude.allocate(m_half);
    if (!arrays || table.vnlfCreateFFT(&m_fft, fftSize, 1, 0) != kStatusOk ||
        table.vnlfCreateFFT(&m_correlationFft, fftSize, 1, 0) != kStatusOk)
    {
        setConstructionFailed();
        return;
    }
    // Symmetric Hann window, 0 at both ends.
    for (int j = 0; j < windowLength; ++j)
        m_window[j] = 0.5f * (1.0f - std::cos(kTwoPi * static_cast<float>(j) / static_cast<float>(windowLength - 1)));
    reset();
}

CPTAnalysisNew::~CPTAnalysisNew()
{
    const VnlfFunctionTable& table = vnlfFunctionTable;
    if (m_fft != nullptr)
        table.vnlfDestroyFFT(&m_fft);
    if (m_correlationFft != nullptr)
        table.vnlfDestroyFFT(&m_correlationFft);
}

void CPTAnalysisNew::reset()
{
    const VnlfFunctionTable& table = vnlfFunctionTable;
    table.vnlfSetZero(m_spectrum, m_fftSize);
    table.vnlfSetZero(m_emphasis, m_fftSize);
    table.vnlfSetZero(m_product, m_half);
    table.vnlfSetZero(m_harmonicSum, m_fftSize);
    table.vnlfSetZero(m_magnitude, m_half);
    m_previousLevel = 0.0f;
    m_previousF0 = 0.0f;
    m_lastReportedF0 = 0.0f;
    std::fill(m_history, m_history + kHistory, 0.0f);
    m_octaveFlag = false;
}

void CPTAnalysisNew::analyse(float* frame, PitchTrackResult* out)
{
    const float level = measureLevel(frame);
    // The change is relative to the current level: going from 0.1 to 0.2 gives 0.5.
    const float levelChange = (level - m_previousLevel) / (level + 1e-32f);
    m_previousLevel = level;

    // The frame is windowed in place, so the caller's samples are overwritten.
    magnitudeSpectrum(frame);
    emphasisePeaks();
    autocorrelateEmphasis();
    normalise();
    cutBelowFirstMinimum();
    const int a0 = harmonicProductPeak();
    const int a2 = harmonicSumPeak();
    const int a = checkOctave(a0, a2);
    const float spread = spreadAt(a);
    const float t = harmonicity(a, spread, level);
    // The voicing is 10·log10(t): t = 1 gives 0 dB and t = 4 about 6 dB. A t of 0 or less gives
    // the lowest float, which decide always treats as unvoiced.
    const float voicing = t > 0.0f ? 4.3429446f * std::log(t) : -FLT_MAX;
    float f0 = 0.0f;
    const float reportedVoicing = decide(a, voicing, &f0);
    *out = {f0, reportedVoicing, level, levelChange, spread};
}

float CPTAnalysisNew::measureLevel(const float* frame) const
{
    // Only samples above the floor count with their square (a signed test).
    float sum = 0.0f;
    for (int i = 0; i < m_windowLength; ++i)
        sum += frame[i] > 1e-24f ? frame[i] * frame[i] : 1e-24f;
    return std::sqrt(sum / static_cast<float>(m_windowLength));
}

void CPTAnalysisNew::magnitudeSpectrum(float* frame)
{
    const VnlfFunctionTable& table = vnlfFunctionTable;
    table.vnlfMul(frame, m_window, m_windowLength);
    std::copy(frame, frame + m_windowLength, m_spectrum.data());
    table.vnlfSetZero(m_spectrum + m_windowLength, m_fftSize - m_windowLength);
    m_fft->forward(m_spectrum, m_spectrum);
    table.vnlfMagnitude(m_magnitude, m_spectrum, m_half);
}

void CPTAnalysisNew::emphasisePeaks()
{
    // Below 200 Hz only the neighbourhoods of peaks survive.
    const float* s = m_magnitude;
    float* e = m_emphasis;
    vnlfFunctionTable.vnlfSetZero(e, m_fftSize);
    // lo is at least 6, so the 4-bin copies around a peak never reach below index 2.
    const int lo = std::max(6, m_bin25Hz);
    const int hi = binsFor(m_fftSize, 200.0f, static_cast<int>(m_sampleRate));
    std::fill(e, e + lo, kTiny);
    // A bin counts as a peak when it is above its left neighbour and not below its right one, so a
    // flat top counts at its first bin. The 9 bins centred on it are copied.
    for (int i = lo; i < hi; ++i)
        if (s[i] > s[i - 1] && s[i] >= s[i + 1])
            std::copy(s + i - 4, s + i + 5, e + i - 4);
    std::copy(s + hi - 4, s + m_half, e + hi - 4);
}

void CPTAnalysisNew::autocorrelateEmphasis()
{
    const VnlfFunctionTable& table = vnlfFunctionTable;
    float* const re = m_harmonicSum;
    float* const im = m_harmonicSum + m_half + 1;
    // The upper half is zeroed so that the transform's circular correlation does not wrap the
    // spectrum onto itself.
    table.vnlfSetZero(m_emphasis + m_half, m_half);
    m_correlationFft->forward(m_emphasis, m_emphasis);
    // m_harmonicSum serves as scratch here. re receives the power spectrum of the emphasised
    // spectrum, and its inverse transform is the autocorrelation along the bin axis
    // (Wiener–Khinchin).
    table.vnlfMagnitude(re, m_emphasis, m_half);
    table.vnlfMul(re, re, m_half);
    // The Nyquist value and every imaginary part are zero.
    table.vnlfSetZero(re + m_half, m_half);
    table.vnlfSplitToPacked(m_emphasis, re, im, m_fftSize);
    m_correlationFft->inverse(m_emphasis, m_emphasis);
}

void CPTAnalysisNew::normalise()
{
    float* const s = m_magnitude;
    float* const e = m_emphasis;
    // Both searches start at a floor so that a silent frame divides by it, not by 0.
    float maxS = kTiny;
    float maxE = kTiny;
    // Bin 0 is left out of both searches. In the autocorrelation it is lag 0, which is at least as
    // large as every other lag and would otherwise set the scale.
    for (int i = 1; i < m_half; ++i)
    {
        maxS = std::max(maxS, s[i]);
        maxE = std::max(maxE, e[i]);
    }
    for (int i = 0; i < m_half; ++i)
    {
        s[i] = s[i] / maxS;
        // In bins 1 .. N/2−1 each term is at most 1, so the sum is at most 1.25 there.
        e[i] = 0.25f * s[i] + e[i] / maxE;
    }
}

void CPTAnalysisNew::cutBelowFirstMinimum()
{
    float* const e = m_emphasis;
    int minimum = 0;
    // Finds the first strict local minimum in bins 1 .. N/8−1. If there is none, minimum stays 0
    // and only the bins below 25 Hz are cleared.
    for (int i = 1; i < m_fftSize / 8; ++i)
    {
        if (e[i] < e[i - 1] && e[i] < e[i + 1])
        {
            minimum = i;
            break;
        }
    }
    // Clearing the upper half makes later lookups at multiples of a lag read 0 past N/2.
    vnlfFunctionTable.vnlfSetZero(e + m_half, m_half);
    vnlfFunctionTable.vnlfSetZero(e, std::max(m_bin25Hz, minimum));
}

int CPTAnalysisNew::harmonicProductPeak()
{
    const float* e = m_emphasis;
    for (int i = 0; i < m_half; ++i)
    {
        // Harmonics beyond N/2 count as the 0.15 floor alone. For example, e[i] = 1, e[2i] = 0.85
        // and e[3i] = 0.45 give 2 × 1 × 0.5 × 0.2 = 0.2.
        const float second = 2 * i < m_half ? e[2 * i] + 0.15f : 0.15f;
        const float third = 3 * i < m_half ? e[3 * i] + 0.15f : 0.15f;
        m_product[i] = 2.0f * e[i] * (second / 2.0f) * (third / 3.0f);
    }
    return firstMaximum(m_product, m_half);
}

int CPTAnalysisNew::harmonicSumPeak()
{
    const float* e = m_emphasis;
    vnlfFunctionTable.vnlfSetZero(m_harmonicSum, m_fftSize);
    const int end = binsFor(m_fftSize, 4000.0f, static_cast<int>(m_sampleRate));
    int harmonics = 9;
    for (int i = m_startBin; i < end; ++i)
    {
        // Up to 9 harmonics are summed, fewer once the last would pass index N−1; the count only
        // shrinks as i grows.
        harmonics = std::min(harmonics, (m_fftSize - 1) / i);
        float sum = 0.0f;
        for (int k = 1; k <= harmonics; ++k)
            sum += e[k * i] * 31.0f / static_cast<float>(30 + k);
        sum = sum - 0.25f * e[static_cast<int>(static_cast<float>(i) * 0.5f)] -
              0.1f * e[static_cast<int>(static_cast<float>(i) * 0.6666f)] -
              0.1f * e[static_cast<int>(static_cast<float>(i) * 0.3333f)];
        m_harmonicSum[i] = sum / static_cast<float>(harmonics);
    }
    return firstMaximum(m_harmonicSum, m_half);
}

int CPTAnalysisNew::checkOctave(int a0, int a2)
{
    // history[0] is the F0 reported in the voiced frame before the latest one. m_previousF0 is the
    // last frame's report, voiced or not.
    const float newest = m_history[0];
    if (!(m_previousF0 > 0.0f && newest > 0.0f))
        return a0;
    // a0 is doubted when its frequency lies above 0.9 of the sum of those two, that is above 1.8
    // times their mean: with both at 200 Hz, anything above 360 Hz. Choosing a2 sets m_octaveFlag,
    // which forces this test again in the next frame.
    if (hzOf(static_cast<float>(a0)) > 0.9f * (m_previousF0 + newest) || m_octaveFlag)
    {
        m_octaveFlag = false;
        // a2 is taken only above m_minBin and when a0 lies within 30% of a0 of twice a2. For
        // example, a0 = 68 and a2 = 35 give |68 − 70| = 2 ≤ 20.4.
        if (a2 > m_minBin && static_cast<float>(std::abs(a0 - 2 * a2)) <= 0.3f * static_cast<float>(a0))
        {
            m_octaveFlag = true;
            return a2;
        }
        return a0;
    }
    m_octaveFlag = false;
    return a0;
}

float CPTAnalysisNew::spreadAt(int a) const
{
    const float* p = m_product;
    const float q = p[a];
    const float quarter = 0.25f * q;
    int left = 0;
    // Walks out from a to the first bins below a quarter of the peak; left stays 0 and right stays
    // N/2 when no such bin is found.
    for (int i = a; i >= 0; --i)
        if (p[i] < quarter)
        {
            left = i;
            break;
        }
    int right = m_half;
    for (int i = a; i < m_half; ++i)
        if (p[i] < quarter)
        {
            right = i;
            break;
        }
    // The width in bins is divided by an eighth of the lag, or by the 25 Hz width if that is
    // larger. For example, a = 80 with edges at 70 and 92 gives 22 / 10 = 2.2.
    float spread = static_cast<float>(right - left) / static_cast<float>(std::max(a / 8, m_bin25Hz));

    // Prominence: q against the geometric mean of its neighbourhood, in logs
    // (a product of up to 36 values below 1 underflows).
    const int lo = std::max(a - m_bin25Hz, 1);
    const int hi = std::min(m_half, a + m_bin25Hz) - 1;
    const int count = hi + 1 - lo;
    // The window is empty when m_bin25Hz is 0, and then the prominence term is left out.
    if (count <= 0)
        return spread;
    double ratio = 0.0;
    if (q > 0.0f)
    {
        double logSum = -std::log(static_cast<double>(q));
        bool vanishing = false;
        for (int i = lo; i <= hi && !vanishing; ++i)
        {
            vanishing = !(p[i] > 0.0f);
            if (!vanishing)
                logSum += std::log(static_cast<double>(p[i]));
        }
        // A non-positive neighbour sets the ratio to 2, and q ≤ 0 leaves it at 0. The term added
        // below therefore ranges from 0 (ratio 2 or more) to 2.
        ratio = vanishing ? 2.0 : q / std::exp(logSum / count);
    }
    return spread + (2.0f - static_cast<float>(std::min(ratio, 2.0)));
}

float CPTAnalysisNew::harmonicity(int a, float spread, float level) const
{
    // A lag of 0, or a level below about 3.2e-4 (level² ≤ 1e-7), gives t = 1, which is 0 dB.
    if (a < 1 || level * level <= 1e-7f)
        return 1.0f;
    const float f = hzOf(static_cast<float>(a));
    const float p = m_previousF0;
    // A spread-out peak more than a third away from the previous F0 in either direction also gives
    // t = 1. With 200 Hz before, that means anything under 150 Hz or over about 266.7 Hz.
    if (spread > 1.0f && p > 0.0f && (p * 0.75f > f || f * 0.75f > p))
        return 1.0f;
    const float* s = m_magnitude;
    float total = 0.0f;
    for (int i = a; i < m_half; ++i)
        total += s[i];
    const float mean = total / static_cast<float>(m_half - a);
    if (!(mean > 0.0f))
        return 1.0f;
    float sum = 0.0f;
    int harmonics = 0;
    // Sums the magnitudes at multiples of a below N/4 and compares them with the mean from a to
    // N/2. A lag at or above N/4 gives t = 0 and so the lowest voicing.
    for (int h = a; h < m_fftSize / 4; h += a, ++harmonics)
        sum += s[h];
    return harmonics == 0 ? sum / mean : sum / (mean * static_cast<float>(harmonics));
}

float CPTAnalysisNew::vertexOffset(int a) const
{
    // The quadratic through (0, y0), (30, y1), (60, y2), walked up to its top.
    const float y0 = m_magnitude[a - 1];
    const float y1 = m_magnitude[a];
    const float y2 = m_magnitude[a + 1];
    // The three points sit 30 steps apart, so the walk resolves a thirtieth of a bin. With y0 = y2
    // the top is at x = 30 and the result is 1, bin a itself; a curve still rising at x = 60
    // returns 0.
    const float curve = (y2 - 2.0f * y1 + y0) / 1800.0f;
    const float slope = (y1 - y0) / 30.0f - 30.0f * curve;
    float previous = -kTiny;
    for (int d = 0; d <= 60; ++d)
    {
        const float x = static_cast<float>(d);
        const float value = curve * x * x + slope * x + y0;
        if (!(value > previous))
            return static_cast<float>(d - 1) / 30.0f;
        previous = value;
    }
    return 0.0f;
}

float CPTAnalysisNew::reportedF0(int a) const
{
    // Bin 0 has no frequency below it to interpolate from: 0 Hz, never negative.
    if (a < 1)
        return 0.0f;
    const float offset = a + 1 < m_half ? vertexOffset(a) : 1.0f;
    // The offset counts from bin a−1 and spans 0 .. 2 bins; bins without a right neighbour use 1,
    // which is bin a itself.
    return hzOf(static_cast<float>(a - 1) + offset);
}

int CPTAnalysisNew::binOf(float hz) const
{
    // Rounds to the nearest bin: 200 Hz with bins of 48000/8192 ≈ 5.86 Hz gives 34.13 + 0.5, so
    // bin 34.
    return std::clamp(static_cast<int>(hz / m_binHz + 0.5f), 0, m_half - 1);
}

float CPTAnalysisNew::decide(int a, float voicing, float* f0)
{
    const float f = hzOf(static_cast<float>(a));
    const float p = m_lastReportedF0;
    // A frame counts as voiced at 3.5 dB or more below 160 Hz, and at 0 dB or more at or above 160
    // Hz.
    const bool unvoiced = (voicing < 3.5f && f < 160.0f) || (voicing < 0.0f && f >= 160.0f);
    if (unvoiced)
    {
        // An unvoiced frame more than 20% away from the last voiced report falls back to the bin
        // of m_history[5], which was reported six voiced frames before the latest one. While the
        // history is still zero, this gives 0 Hz. The F0 is still reported but does not enter the
        // history.
        if (std::fabs(p - f) > 0.2f * p)
            a = binOf(m_history[5]);
        *f0 = reportedF0(a);
        m_previousF0 = *f0;
        return 0.0f;
    }
    // On a voiced frame the history shifts by one place and takes the previous voiced report
    // before the new report replaces it.
    std::copy_backward(m_history, m_history + kHistory - 1, m_history + kHistory);
    m_history[0] = m_lastReportedF0;
    *f0 = reportedF0(a);
    m_lastReportedF0 = *f0;
    m_previousF0 = *f0;
    return voicing;
}

int CPTAnalysisNew::firstMaximum(const float* values, int count)
{
    int best = 0;
    // The strict comparison keeps the first of equal maxima; a count of 0 or 1 gives 0.
    for (int i = 1; i < count; ++i)
        if (values[i] > values[best])
            best = i;
    return best;
}

VnlStatus createPTAnalysis(CPTAnalysisNew** out, int sampleRate, int fftSize, int windowLength)
{
    if (out == nullptr)
        return kStatusInvalidArgument;
    *out = nullptr;
    // Requiring an FFT size of at least 512 keeps m_startBin at 1 or more, so harmonicSumPeak
    // never divides by a zero lag.
    if (sampleRate < 1 || !isPowerOfTwo(fftSize) || fftSize < 512 || fftSize > 65536 || windowLength < 16 || windowLength > fftSize ||
        windowLength % 4 != 0)
        return kStatusInvalidArgument;
    vnlfInit(-1);
    return vnlfMakeObject<CPTAnalysisNew>(out, sampleRate, fftSize, windowLength);
}
