#include "engine/psola_analysis/CKKF.h"

#include "foundation/CvnlfCcf_If.h"
#include "foundation/VnlfFunctionTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vnlSPAdapter
{
namespace
{
constexpr int kBufferAlignment = 32;
constexpr float kQuantisation = 10000.0f;
} // namespace

CKKF::~CKKF()
{
    if (m_ccf != nullptr)
        vnlfFunctionTable.vnlfDestroyCcf(&m_ccf);
}

VnlStatus CKKF::init(int length)
{
    m_length = length;
    const VnlStatus status = vnlfFunctionTable.vnlfCreateCcf(&m_ccf, length / 2, 0);
    if (status != kStatusOk)
        return status;
    if (!m_output.allocate(length, kBufferAlignment) || !m_inputX.allocate(length, kBufferAlignment) ||
        !m_inputY.allocate(length, kBufferAlignment))
        return kStatusOutOfMemory;
    return kStatusOk;
}

void CKKF::compute(const float* x, const float* y, int lengthX, int lengthY)
{
    // The correlator pads what it reads, the first lengthX and lengthY samples.
    std::memcpy(m_inputX, x, static_cast<std::size_t>(lengthX) * sizeof(float));
    std::memcpy(m_inputY, y, static_cast<std::size_t>(lengthY) * sizeof(float));
    m_overlap = std::min(lengthX, lengthY);
    const int lengths[2] = {lengthX, lengthY};
    m_ccf->calcCcf(m_output + 1, m_inputX, m_inputY, lengths);
    vnlfFunctionTable.vnlfMulScalar(m_output, static_cast<float>(m_length), m_length);

    // calcCcf starts at lag -(min(lengthX, lengthY) - 1); move lag 0 to the centre.
    const int centre = m_length / 2;
    const int shift = centre - lengthX;
    if (shift < 1)
    {
        m_output[0] = 0.0f;
        return;
    }
    const int values = lengthX + lengthY - 1;
    std::memmove(m_output + shift + 1, m_output + 1, static_cast<std::size_t>(values) * sizeof(float));
    std::fill(m_output.data(), m_output + shift + 1, 0.0f);
    std::fill(m_output + std::min(lengthY + centre, m_length), m_output + m_length, 0.0f);
}

double CKKF::peakOffset(int lag) const
{
    const int at = m_length / 2 + lag;
    if (at < 1 || at >= m_length - 1)
        return 0.0;
    // On the same grid as the lag search, so that transform noise on an even
    // peak moves nothing, and per overlapping sample: the shrinking overlap
    // of longer lags would pull the peak towards lag 0.
    const auto perSample = [this, lag](int step) {
        const double overlap = std::max(1, m_overlap - std::abs(lag + step));
        return std::floor(m_output[m_length / 2 + lag + step] * kQuantisation) / overlap;
    };
    const double before = perSample(-1);
    const double peak = perSample(0);
    const double after = perSample(1);
    const double curvature = before - 2.0 * peak + after;
    if (!(curvature < 0.0) || peak < before || peak < after)
        return 0.0;
    return std::clamp(0.5 * (before - after) / curvature, -0.5, 0.5);
}

int CKKF::pickLag(int maxLag, int centreLag, int range) const
{
    int low = centreLag - range;
    int high = centreLag + range;
    if (low < -maxLag)
    {
        low = -maxLag - 1;
        high = low + 2 * range;
    }
    else if (high > maxLag)
    {
        high = maxLag - 1;
        low = high - 2 * range;
    }
    // Lags outside the output hold no correlation.
    const int centre = m_length / 2;
    low = std::max(low, -centre);
    high = std::min(high, m_length - 1 - centre);

    // Values reach 1e9 and beyond: compare in float, never in int32. A value
    // rounds down to one above the best only if it lies above it: only those
    // are rounded.
    int best = centreLag;
    float bestValue = 0.0f;
    for (int lag = low; lag <= high; ++lag)
    {
        const float scaled = m_output[centre + lag] * kQuantisation;
        if (!(scaled > bestValue))
            continue;
        const float quantised = std::floor(scaled);
        if (quantised > bestValue)
        {
            bestValue = quantised;
            best = lag;
        }
    }
    return best;
}

VnlStatus createKKF(CKKF** out, int length)
{
    if (out == nullptr)
        return kStatusInvalidArgument;
    *out = new CKKF();
    return (*out)->init(length);
}
} // namespace vnlSPAdapter
