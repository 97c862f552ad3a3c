#include "engine/pvoc/CWindowSpanBias.h"

#include <algorithm>
#include <cmath>

namespace
{
// Few enough sums to stay in registers over the whole span.
constexpr int kGroupTerms = 12;

// Terms From .. From + kGroupTerms - 1 of every sample of the span. A later
// group multiplies its way up through the earlier terms again, so that each
// term rounds as it does in a single pass over all of them.
template <int From>
void addMomentGroup(double* moments, const float* window, const float* signal, int first, int end, double halfLength)
{
    std::array<double, kGroupTerms> sums{};
    for (int n = first; n < end; ++n)
    {
        const double u = (static_cast<double>(n) - halfLength) / halfLength;
        double term = static_cast<double>(window[n]) * std::fabs(static_cast<double>(signal[n]));
        for (int p = 0; p < From; ++p)
            term *= u;
        for (double& sum : sums)
        {
            sum += term;
            term *= u;
        }
    }
    std::copy(sums.begin(), sums.end(), moments + From);
}
} // namespace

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
    static_assert(kTerms == 2 * kGroupTerms, "two groups of sums");
    addMomentGroup<0>(m_moments.data(), window, signal, first, end, m_halfLength);
    addMomentGroup<kGroupTerms>(m_moments.data(), window, signal, first, end, m_halfLength);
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
