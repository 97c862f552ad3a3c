#pragma once

#include "foundation/CTArray.h"
#include "foundation/CvnlfObject.h"
#include "foundation/VnlStatus.h"

class CvnlfFFT_If;
struct SmoothingKernels;

// Spectral envelope of one frame by iterative cepstral smoothing: the liftered
// log spectrum is raised pass after pass until it lies nowhere more than
// one natural-log unit below the spectrum, so it follows the peaks rather than
// the mean.
class CSpectralEnvelope final : public CvnlfObject
{
public:
    explicit CSpectralEnvelope(int length);
    ~CSpectralEnvelope() override;
    CSpectralEnvelope(const CSpectralEnvelope&) = delete;
    CSpectralEnvelope& operator=(const CSpectralEnvelope&) = delete;

    // Keeps cepstral bins 0 to order-1 with cos² weights; clamped to 0..N/2.
    void setOrder(int order);

    // magnitudes: |X_k| for k = 0 to N/2-1 in its first N/2 entries, room for
    // N floats, all overwritten. envelope: N floats, the linear envelope in
    // the packed layout, both entries of bin k holding its value.
    void compute(float* magnitudes, float* envelope);

    int getLength() const { return m_length; }
    // Cepstral entries the lifter keeps (twice the cepstral order).
    int getOrder() const { return m_order; }
    // Smoothing passes of the last compute, and the most one compute may run.
    int getLastIterations() const { return m_lastIterations; }
    int getMaxIterations() const { return m_maxIterations; }

private:
    void mirrorLogSpectrum(float* logSpectrum) const;
    float smoothingPass(float* logSpectrum, float* smoothed, float inverseLength);
    float fusedSmoothingPass(const SmoothingKernels& kernels, float* logSpectrum, float* smoothed, float inverseLength);
    void spreadToPackedPairs(float* envelope) const;

    const int m_length;
    int m_order;
    const float m_threshold = 1.0f;
    int m_maxIterations = 1;
    int m_lastIterations = 0;
    CTArray<float> m_cepstrum;
    CTArray<float> m_previousCepstrum;
    CTArray<float> m_lifter;
    CvnlfFFT_If* m_fft = nullptr;
};

// Creates the estimator for frames of length N (a power of two, at least 4)
// with a lifter of order N/32. A bad length gives kStatusInvalidArgument.
VnlStatus createSpectralEnvelope(CSpectralEnvelope** out, int length);
