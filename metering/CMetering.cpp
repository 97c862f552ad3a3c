/*
 * Runs every meter through one fixed sequence per block, each step in place on the output buffer:
 * a copy of the input with an optional repeating noise table added, rectify, one-pole ballistics,
 * output scaling, then peak capture. Per-channel ballistics state and both peak sets persist
 * between calls and are cleared by reset. The coefficients are recomputed only when a time
 * constant is set.
 */
#include "metering/CMetering.h"

#include "foundation/VnlfFunctionTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vMetering
{
namespace
{
constexpr float kNoPeak = -1e20f;
constexpr float kDbFloorLevel = 1e-17f;
constexpr float kLnToDb = 8.68588924f;

// 0..32767 from the classic linear congruential sequence: the runtime
// library's rand is shared process state, and every meter should carry the
// same table.
int nextUniform(std::uint32_t& seed)
{
    // Seed 1 becomes 1103527590, whose first draw is 16838.
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed / 65536u) % 32768u);
}
} // namespace

CMetering::CMetering(int sampleRate, int channels, int type) : m_sampleRate(sampleRate), m_channels(channels), m_type(type)
{
    vnlfInit(-1);
    allocateZeroed(m_state, channels);
    allocateZeroed(m_peaks[0], channels);
    allocateZeroed(m_peaks[1], channels);
    allocateZeroed(m_noise, kNoiseLength);
    // Every allocation is tried before the status is checked; only a full success fills the peaks
    // and the noise table.
    if (constructionStatus() != kStatusOk)
        return;
    std::fill(m_peaks[0].data(), m_peaks[0].data() + channels, kNoPeak);
    std::fill(m_peaks[1].data(), m_peaks[1].data() + channels, kNoPeak);
    fillNoiseTable();
}

int CMetering::process(const float* in, float* out, int frames)
{
    // Bad arguments still run the pipeline over zero frames, so peak set 0 becomes kNoPeak for
    // each channel.
    if (in == nullptr || out == nullptr || frames < 0)
        frames = 0;
    copyWithNoise(in, out, frames * m_channels);
    rectify(out, frames);
    applyBallistics(out, frames);
    scaleOutput(out, frames);
    capturePeaks(out, frames);
    return 0;
}

int CMetering::preProcess(const float* in, float* out, int frames)
{
    if (in != nullptr && out != nullptr && frames > 0)
        copyWithNoise(in, out, frames * m_channels);
    return 0;
}

VnlStatus CMetering::setTimeConstant(int index, float ms)
{
    if ((index != kAttack && index != kRelease) || !std::isfinite(ms) || ms < 0.0f)
        return kStatusInvalidArgument;
    m_timeConstants[index] = ms;
    // Attack and release use separate formulas, and the release one depends on the meter type.
    if (index == kAttack)
        m_attackCoefficient = coefficientOf(ms);
    else
        m_releaseCoefficient = releaseCoefficientOf(ms);
    return kStatusOk;
}

float CMetering::getTimeConstant(int index) const
{
    return index == kAttack || index == kRelease ? m_timeConstants[index] : 0.0f;
}

int CMetering::setDenormalNoise(bool enabled)
{
    m_denormalNoise = enabled;
    return 0;
}

bool CMetering::getDenormalNoise() const
{
    return m_denormalNoise;
}

int CMetering::setOutputInDb(bool enabled)
{
    m_outputInDb = enabled;
    return 0;
}

bool CMetering::getOutputInDb() const
{
    return m_outputInDb;
}

int CMetering::getPeak(int set, float* out) const
{
    // Any other set, or a null out, writes nothing yet still returns 0.
    if ((set == 0 || set == 1) && out != nullptr)
        std::copy(m_peaks[set].data(), m_peaks[set].data() + m_channels, out);
    return 0;
}

// The output gain is the meter's calibration, not part of a measurement, so it
// outlives reset(false).
int CMetering::reset(bool keepState)
{
    // keepState keeps the ballistics readings, but peak set 1 always restarts; set 0 is untouched
    // until the next process.
    if (!keepState)
        std::fill(m_state.data(), m_state.data() + m_channels, 0.0f);
    std::fill(m_peaks[1].data(), m_peaks[1].data() + m_channels, kNoPeak);
    return 0;
}

void CMetering::rectify(float* buf, int frames)
{
    vnlfFunctionTable.vnlfAbs(buf, frames * m_channels);
}

void CMetering::applyBallistics(float* buf, int frames)
{
    const float a = m_attackCoefficient;
    for (int c = 0; c < m_channels; ++c)
    {
        float s = m_state[c];
        // Only the attack coefficient is used here, for rising and falling alike.
        for (int i = c; i < frames * m_channels; i += m_channels)
        {
            s = (buf[i] - s) * a + s;
            buf[i] = s;
        }
        m_state[c] = s;
    }
}

void CMetering::scaleOutput(float* buf, int frames)
{
    const int count = frames * m_channels;
    vnlfFunctionTable.vnlfMulScalar(buf, m_outputGain, count);
    if (!m_outputInDb)
        return;
    vnlfFunctionTable.vnlfThresholdLog(buf, kDbFloorLevel, kDbFloorLevel, count);
    vnlfFunctionTable.vnlfMulScalar(buf, kLnToDb, count);
}

float CMetering::coefficientOf(float ms) const
{
    // Below 0.01 ms the coefficient is 1, so the reading follows the input exactly.
    if (ms < 0.01f)
        return 1.0f;
    const float timeFrames = static_cast<float>(m_sampleRate) * ms;
    if (isCalibratedPPM())
        return 1.0f - std::exp(-3951.0f / timeFrames);
    return 1.0f - std::exp((1.0f / timeFrames) * -2200.0f);
}

float CMetering::releaseCoefficientOf(float ms) const
{
    switch (m_type)
    {
    case kMeterTypePPM:
    case kMeterTypeFastTruePeak:
    case kMeterTypeTruePeak:
        return coefficientOf(ms);
    // For 2400 ms at 48000 Hz the per-sample factor is 10^-1.2 raised to 1/115200, so after 115200
    // samples the reading has fallen by a factor of 10^-1.2.
    case kMeterTypePPM5:
    case kMeterTypePPM10:
        // A geometric fall of 24 dB over the release time.
        return std::pow(std::pow(10.0f, -1.2f), 1.0f / (ms / 1000.0f * static_cast<float>(m_sampleRate)));
    default:
        return 0.0f;
    }
}

void CMetering::fillNoiseTable()
{
    // A fixed seed makes the table identical for every meter and every construction.
    std::uint32_t seed = 1;
    for (int k = 0; k < kNoiseLength; ++k)
    {
        const int r1 = nextUniform(seed);
        const int r2 = nextUniform(seed);
        // Each entry sums two draws, offset by 16383 and scaled by 1e-16 / 32767, which keeps
        // every value below 2e-16 in magnitude.
        m_noise[k] = static_cast<float>(r1 - 16383 + r2) * 1e-16f / 32767.0f;
    }
}

void CMetering::copyWithNoise(const float* in, float* out, int count) const
{
    if (!m_denormalNoise)
    {
        // memmove allows in and out to overlap, and the same buffer skips the copy.
        if (in != out && count > 0)
            std::memmove(out, in, static_cast<std::size_t>(count) * sizeof(float));
        return;
    }
    for (int start = 0; start < count; start += kNoiseLength)
    {
        // The table restarts every 512 samples of the interleaved buffer, not every 512 frames.
        const int n = std::min(kNoiseLength, count - start);
        for (int k = 0; k < n; ++k)
            out[start + k] = in[start + k] + m_noise[k];
    }
}

void CMetering::capturePeaks(const float* buf, int frames)
{
    for (int c = 0; c < m_channels; ++c)
    {
        float peak = kNoPeak;
        for (int i = c; i < frames * m_channels; i += m_channels)
            peak = buf[i] > peak ? buf[i] : peak;
        m_peaks[0][c] = peak;
        // Set 0 is replaced on each call, while set 1 keeps the running maximum.
        m_peaks[1][c] = peak > m_peaks[1][c] ? peak : m_peaks[1][c];
    }
}
} // namespace vMetering
