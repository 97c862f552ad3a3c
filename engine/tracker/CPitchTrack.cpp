/*
 * Runs the pitch tracker end to end. Input is split into pieces the front end can take, each piece
 * is resampled into a ring buffer, and every complete window then waiting in the ring is analysed
 * at once. The ring's read position trails the written data: each analysis peeks one window and
 * moves the read position on by one hop, so consecutive windows overlap. The latest result is kept
 * in m_result and copied to the caller's output.
 */
#include "engine/tracker/CPitchTrack.h"

#include "engine/ring/CRingBuffer.h"
#include "engine/tracker/CPTAnalysisNew.h"
#include "engine/tracker/CPTPreProcess.h"
#include "foundation/VnlfFunctionTable.h"

#include <algorithm>

namespace
{
struct ModeSizes
{
    int frameSize;
    int hop;
    int windowLength;
};

// Mode 0 reads 512 samples every 256, an overlap of 256; mode 1 reads 1024 every 128, an overlap
// of 896. frameSize is passed to the analysis as its FFT size.
constexpr ModeSizes kModes[] = {{2048, 256, 512}, {8192, 128, 1024}};
constexpr int kMinRate = 8000;
// 5 512 500 Hz.
constexpr int kMaxRate = 500 * CPTPreProcess::kOutputRate;
} // namespace

CPitchTrack::CPitchTrack(int sampleRate, int channels, int mode)
    : m_channels(channels),
      m_frameSize(kModes[mode].frameSize),
      m_hop(kModes[mode].hop),
      m_windowLength(kModes[mode].windowLength)
{
    if (!m_frame.allocate(m_frameSize) || createRingBuffer(&m_ring, kRingSize) != kStatusOk ||
        createPTPreProcess(&m_preProcess, sampleRate, channels) != kStatusOk ||
        createPTAnalysis(&m_analysis, CPTPreProcess::kOutputRate, m_frameSize, m_windowLength) != kStatusOk)
    {
        setConstructionFailed();
        return;
    }
    vnlfFunctionTable.vnlfSetZero(m_frame, m_frameSize);
    m_ring->setReadPos(initialReadPos());
}

CPitchTrack::~CPitchTrack()
{
    destroyPTPreProcess(&m_preProcess);
    destroyObject(&m_analysis);
    destroyObject(&m_ring);
}

int CPitchTrack::initialReadPos() const
{
    // The first frame overlaps the ring's zeroed start and is complete after one hop.
    return (m_hop - m_windowLength) & (kRingSize - 1);
}

VnlStatus CPitchTrack::process(float* samples, int frames, PitchTrackResult* out)
{
    if (frames < 0 || frames > kMaxFrames || (frames > 0 && samples == nullptr) || out == nullptr)
        return kStatusInvalidArgument;
    // In pieces whose resampled output fits the ring beside an unanalysed frame.
    for (int done = 0; done < frames;)
    {
        // Up to 16384 frames make at most four pieces of 4096; analysing after each piece frees
        // ring space before the next one is appended.
        const int piece = std::min(frames - done, CPTPreProcess::kMaxFrames);
        int appended = piece;
        // 64-bit offset of the piece's first interleaved frame.
        m_preProcess->process(samples + static_cast<long long>(done) * m_channels, m_ring, &appended);
        analyseCompleteFrames(out);
        done += piece;
    }
    return kStatusOk;
}

void CPitchTrack::analyseCompleteFrames(PitchTrackResult* out)
{
    // Loops until less than one window waits, so one call may analyse many frames or none.
    while (m_ring->fillLevel() >= m_windowLength)
    {
        m_ring->peek(m_frame, m_windowLength);
        m_analysis->analyse(m_frame, &m_result);
        *out = m_result;
        m_ring->setReadPos(m_ring->readPos() + m_hop);
    }
}

int CPitchTrack::getHop() const
{
    // Without a front end there is no rate to convert, so 0.
    return m_preProcess == nullptr ? 0 : m_preProcess->inputFramesFor(m_hop);
}

void CPitchTrack::reset()
{
    m_ring->reset();
    // Restores the read position the constructor set, so the first frame after a reset again
    // starts before position 0 by windowLength − hop samples.
    m_ring->setReadPos(initialReadPos());
    m_result = PitchTrackResult();
    vnlfFunctionTable.vnlfSetZero(m_frame, m_frameSize);
    m_preProcess->reset();
    m_analysis->reset();
}

VnlStatus createPitchTrack(CPitchTrack** out, int sampleRate, int channels, int mode)
{
    if (out == nullptr)
        return kStatusInvalidArgument;
    *out = nullptr;
    if (sampleRate < kMinRate || sampleRate > kMaxRate)
        return kStatusInvalidSampleRate;
    if (channels < 1)
        return kStatusInvalidChannelCount;
    if (mode != 0 && mode != 1)
        return kStatusInvalidArgument;
    vnlfInit(-1);
    return vnlfMakeObject<CPitchTrack>(out, sampleRate, channels, mode);
}

VnlStatus destroyPitchTrack(CPitchTrack** p)
{
    return destroyObject(p);
}
