#include "engine/pvoc/CWindowSpanBias.h"

#include <algorithm>
#include <cmath>

namespace
{
// Samples whose walks up through the powers run side by side.
constexpr int kChunk = 8;

// Term p of a sample is its magnitude-weighted window times u^p, each power
// rounded on from the one below. One sample's walk is a chain of dependent
// products; a chunk's samples walk side by side, and the sums then take the
// terms in sample order, so that every sum rounds as in one pass.
template <int Count, std::size_t Terms>
void addChunk(std::array<double, Terms>& sums, const float* window, const float* signal, int first, double halfLength)
{
    double term[Count];
    double u[Count];
    for (int j = 0; j < Count; ++j)
    {
        const int n = first + j;
        u[j] = (static_cast<double>(n) - halfLength) / halfLength;
        term[j] = static_cast<double>(window[n]) * std::fabs(static_cast<double>(signal[n]));
    }
    double terms[Terms][Count];
    for (std::size_t p = 0; p < Terms; ++p)
    {
        for (int j = 0; j < Count; ++j)
        {
            terms[p][j] = term[j];
            term[j] *= u[j];
        }
    }
    for (std::size_t p = 0; p < Terms; ++p)
    {
        double sum = sums[p];
        for (const double t : terms[p])
            sum += t;
        sums[p] = sum;
    }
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
    decltype(m_moments) sums{};
    int n = first;
    for (; n + kChunk <= end; n += kChunk)
        addChunk<kChunk>(sums, window, signal, n, m_halfLength);
    for (; n < end; ++n)
        addChunk<1>(sums, window, signal, n, m_halfLength);
    m_moments = sums;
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
