#pragma once

#include "engine/tracker/PitchTrackResult.h"
#include "foundation/CTArray.h"
#include "foundation/CvnlfObject.h"
#include "foundation/VnlStatus.h"

class CPTAnalysisNew;
class CPTPreProcess;
class CRingBuffer;

// Fundamental frequency, voicing and level of a signal, frame by frame, on a
// mono copy resampled to 11025 Hz. Mode 0: 2048-point frames of 512 samples
// every 256; mode 1: 8192-point frames of 1024 samples every 128.
class CPitchTrack final : public CvnlfObject
{
public:
    static constexpr int kMaxFrames = 16384;

    CPitchTrack(int sampleRate, int channels, int mode);
    ~CPitchTrack() override;
    CPitchTrack(const CPitchTrack&) = delete;
    CPitchTrack& operator=(const CPitchTrack&) = delete;

    // frames interleaved frames (at most kMaxFrames; more, or a null buffer,
    // gives kStatusInvalidArgument and consumes nothing). out receives the
    // result of the last frame analysed, and is left alone when none was.
    VnlStatus process(float* samples, int frames, PitchTrackResult* out);

    // Input frames the next call needs for one hop at 11025 Hz.
    int getHop() const;
    void reset();

    int frameSize() const { return m_frameSize; }
    int hop() const { return m_hop; }
    int windowLength() const { return m_windowLength; }

private:
    static constexpr int kRingSize = 16384;

    void analyseCompleteFrames(PitchTrackResult* out);
    int initialReadPos() const;

    const int m_channels;
    const int m_frameSize;
    const int m_hop;
    const int m_windowLength;
    CPTPreProcess* m_preProcess = nullptr;
    CPTAnalysisNew* m_analysis = nullptr;
    CRingBuffer* m_ring = nullptr;
    CTArray<float> m_frame;
    PitchTrackResult m_result;
};

// Modes 0 and 1 only. kStatusInvalidSampleRate below 8000 Hz (or above the
// resampler's reach of 500 × 11025 Hz), kStatusInvalidChannelCount below one
// channel, kStatusInvalidArgument for another mode, kStatusOutOfMemory when a
// part cannot be made.
VnlStatus createPitchTrack(CPitchTrack** out, int sampleRate, int channels, int mode);
// A null tracker gives kStatusInvalidArgument.
VnlStatus destroyPitchTrack(CPitchTrack** p);
