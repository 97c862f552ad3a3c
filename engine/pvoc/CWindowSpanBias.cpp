#include "engine/pvoc/CWindowSpanBias.h"

#include <cmath>

// Moments of the magnitude-weighted window over the span in units of half its
// length, so that the series of exp(i offset t) converges for every offset up
// to a bin.
void CWindowSpanBias::measure(const float* window, const float* signal, int length, int first, int end)
{
    m_truncated = first > 0 || end < length;
    m_noteStarts = first > 0 && end == length;
    if (!m_truncated)
        return;
    m_halfLength = 0.5 * static_cast<double>(length);
    m_moments.fill(0.0);
    for (int n = first; n < end; ++n)
    {
        const double u = (static_cast<double>(n) - m_halfLength) / m_halfLength;
        double term = static_cast<double>(window[n]) * std::fabs(static_cast<double>(signal[n]));
        for (double& moment : m_moments)
        {
            moment += term;
            term *= u;
        }
    }
}

double CWindowSpanBias::phase(double offset) const
{
    if (!m_truncated)
        return 0.0;
    const double x = offset * m_halfLength;
    double re = 0.0;
    double im = 0.0;
    double coefficient = 1.0;
    for (int p = 0; p < kTerms; ++p)
    {
        const double value = coefficient * m_moments[static_cast<std::size_t>(p)];
        // i^p cycles through 1, i, -1, -i.
        switch (p % 4)
        {
        case 0: re += value; break;
        case 1: im += value; break;
        case 2: re -= value; break;
        default: im -= value; break;
        }
        coefficient *= x / static_cast<double>(p + 1);
    }
    return std::atan2(im, re);
}
