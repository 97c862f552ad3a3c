#include "engine/split/CSpectralEnvelope.h"

#include "engine/PowerOfTwo.h"
#include "engine/split/SmoothingKernels.h"
#include "foundation/CvnlfFFT_If.h"
#include "foundation/VnlfFunctionTable.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kMagnitudeFloor = 1.0e-24f;
constexpr float kStartExcess = 1.0e24f;
constexpr float kPi = 3.1415927f;

// The passes a spectrum needs grow with N / order times its log range. The
// sharpest real spectra (a lone tone near DC or Nyquist) need about 1.5 N/order,
// a spike spanning the float range about 5 N/order; an all-zero lifter never
// moves the curve after the first pass.
int maxIterationsFor(int length, int order)
{
    return order == 0 ? 1 : 3 * (length / order) + 64;
}

bool isValidLength(int length)
{
    return length >= 4 && isPowerOfTwo(length);
}
} // namespace

CSpectralEnvelope::CSpectralEnvelope(int length)
    : m_length(length)
    , m_order(0)
{
    vnlfInit(-1);
    // Two spare entries let the transforms run on the cepstrum where it is.
    if (!m_cepstrum.allocate(length + 2) || !m_previousCepstrum.allocate(length) || !m_lifter.allocate(length) ||
        vnlfFunctionTable.vnlfCreateFFT(&m_fft, length, 1, kWindowRect) != kStatusOk)
    {
        setConstructionFailed();
        return;
    }
    setOrder(length / 32);
}

CSpectralEnvelope::~CSpectralEnvelope()
{
    if (m_fft != nullptr)
        vnlfFunctionTable.vnlfDestroyFFT(&m_fft);
}

void CSpectralEnvelope::setOrder(int order)
{
    const int kept = std::clamp(order, 0, m_length / 2);
    m_order = 2 * kept;
    m_maxIterations = maxIterationsFor(m_length, kept);
    vnlfFunctionTable.vnlfSetZero(m_lifter, m_length);
    const float denominator = static_cast<float>(2 * kept - 1);
    for (int k = 0; k < kept; ++k)
    {
        const float weight = std::cos(static_cast<float>(k) * kPi / denominator);
        m_lifter[2 * k] = weight * weight;
    }
}

void CSpectralEnvelope::compute(float* magnitudes, float* envelope)
{
    const VnlfFunctionTable& table = vnlfFunctionTable;
    table.vnlfThresholdLog(magnitudes, kMagnitudeFloor, kMagnitudeFloor, m_length / 2);
    mirrorLogSpectrum(magnitudes);
    table.vnlfSetZero(m_previousCepstrum, m_length);

    // The level may change between calls: the kernels follow the table's.
    const SmoothingKernels* kernels = smoothingKernelsFor(vnlfGetLevel());
    const float inverseLength = 1.0f / static_cast<float>(m_length);
    float excess = kStartExcess;
    m_lastIterations = 0;
    while (excess > m_threshold && m_lastIterations < m_maxIterations)
    {
        excess = kernels != nullptr ? fusedSmoothingPass(*kernels, magnitudes, envelope, inverseLength)
                                    : smoothingPass(magnitudes, envelope, inverseLength);
        ++m_lastIterations;
    }
    table.vnlfExp(envelope, m_length / 2);
    if (kernels != nullptr)
        kernels->spreadToPairs(envelope, m_length / 2);
    else
        spreadToPackedPairs(envelope);
}

// An even sequence, so that its cepstrum is real.
void CSpectralEnvelope::mirrorLogSpectrum(float* logSpectrum) const
{
    const int half = m_length / 2;
    for (int i = 1; i < half; ++i)
        logSpectrum[m_length - i] = logSpectrum[i];
    logSpectrum[half] = logSpectrum[half - 1];
}

// One lifter pass: blends the new cepstrum into the previous one, raises the
// log spectrum to the smoothed curve and returns how far the curve still lies
// below the spectrum.
float CSpectralEnvelope::smoothingPass(float* logSpectrum, float* smoothed, float inverseLength)
{
    const VnlfFunctionTable& table = vnlfFunctionTable;
    m_fft->forwardIntoPadded(m_cepstrum, logSpectrum);
    table.vnlfSub(m_cepstrum, m_previousCepstrum, m_length);
    table.vnlfMul(m_cepstrum, m_lifter, m_length);
    table.vnlfAdd(m_cepstrum, m_previousCepstrum, m_length);
    std::copy_n(m_cepstrum.data(), m_length, m_previousCepstrum.data());

    m_fft->inverseConsuming(smoothed, m_cepstrum);
    table.vnlfMulScalar(smoothed, inverseLength, m_length);
    table.vnlfElementMax(logSpectrum, smoothed, m_length);

    std::copy_n(logSpectrum, m_length, m_cepstrum.data());
    table.vnlfSub(m_cepstrum, smoothed, m_length);
    float excess = 0.0f;
    int index = 0;
    table.vnlfFindMax(m_cepstrum, &excess, &index, m_length);
    return excess;
}

// The same pass in two walks over the arrays.
float CSpectralEnvelope::fusedSmoothingPass(const SmoothingKernels& kernels, float* logSpectrum, float* smoothed,
                                            float inverseLength)
{
    m_fft->forwardIntoPadded(m_cepstrum, logSpectrum);
    kernels.blendCepstrum(m_cepstrum, m_previousCepstrum, m_lifter, m_length);
    m_fft->inverseConsuming(smoothed, m_cepstrum);
    return kernels.raiseToCurve(logSpectrum, smoothed, inverseLength, m_length);
}

// Bin k of the first N/2 entries goes to entries 2k and 2k+1; walking down
// lets it happen in place.
void CSpectralEnvelope::spreadToPackedPairs(float* envelope) const
{
    for (int i = m_length - 1; i >= 0; --i)
        envelope[i] = envelope[i >> 1];
}

VnlStatus createSpectralEnvelope(CSpectralEnvelope** out, int length)
{
    if (out == nullptr)
        return kStatusInvalidArgument;
    *out = nullptr;
    if (!isValidLength(length))
        return kStatusInvalidArgument;
    return vnlfMakeObject<CSpectralEnvelope>(out, length);
}
