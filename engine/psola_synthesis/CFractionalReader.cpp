/*
 * Precomputes windowed-sinc weights for 513 fractions spaced evenly from 0 to 1, one row of kTaps
 * weights per fraction scaled to unit sum, and runs one row as a short FIR filter over a stretch
 * of input.
 */
#include "engine/psola_synthesis/CFractionalReader.h"

#include "engine/resample/CKaiserWindow.h"

#include <cmath>

namespace PSOLASynthForLumoraPro
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr float kBeta = 7.0f;
} // namespace

bool CFractionalReader::initialise()
{
    if (!m_table.allocate((kSteps + 1) * kTaps))
        return false;
    for (int step = 0; step <= kSteps; ++step)
        fillTaps(m_table + step * kTaps, static_cast<double>(step) / kSteps);
    return true;
}

void CFractionalReader::fillTaps(float* taps, double fraction)
{
    const double scale = CKaiserWindow::besselI0(kBeta);
    double values[kTaps];
    double sum = 0.0;
    for (int i = 0; i < kTaps; ++i)
    {
        // Distance from tap i's sample to the point read: at fraction 0 tap 5 sits at t = 0 and
        // the others on sinc zeros, so it reads the sample itself; at 0.5 taps 5 and 6 sit at -0.5
        // and 0.5.
        const double t = (i - kWing + 1) - fraction;
        const double x = t / kWing;
        const double window =
            x * x < 1.0 ? CKaiserWindow::besselI0(kBeta * static_cast<float>(std::sqrt(1.0 - x * x))) / scale : 0.0;
        values[i] = window * (t == 0.0 ? 1.0 : std::sin(kPi * t) / (kPi * t));
        sum += values[i];
    }
    // Unit gain at DC, so that a steady level stays where it is.
    for (int i = 0; i < kTaps; ++i)
        taps[i] = static_cast<float>(values[i] / sum);
}

void CFractionalReader::read(const float* x, const Taps& taps, float* dst, int count)
{
    const float* in = x + taps.first;
    const float* weights = taps.weights;
    for (int j = 0; j < count; ++j)
    {
        float sum = 0.0f;
        for (int i = 0; i < kTaps; ++i)
            sum += weights[i] * in[j + i];
        dst[j] = sum;
    }
}

} // namespace PSOLASynthForLumoraPro
