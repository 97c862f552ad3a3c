#pragma once

#include "foundation/CvnlfObject.h"
#include "foundation/VnlStatus.h"

class CPitchMarksIf;

// Places pitch marks on a multichannel signal and appends them to a mark list.
class CPSOLAAnalysisIf : public CvnlfObject
{
public:
    ~CPSOLAAnalysisIf() override = default;

    // Back to the start state: the list holds one mark at 0 with all values 0.
    virtual int reset() = 0;
    // Mixes frames of every channel (input may be null) and places every mark
    // the buffered signal allows.
    virtual int analyse(const float* const* input, int frames) = 0;
    // Appends a mark one advance step after the last one, without analysis.
    virtual int advance() = 0;
    // Closes the stream: marks up to the end of the buffered signal and a final
    // mark exactly at its end.
    virtual int flush() = 0;
    // Frames that the next analyse can take without dropping any.
    virtual int getFreeSpace() const = 0;
};

// The window mode the engine analyses with: a base of 256 samples per rate
// band, advancing by half of it.
constexpr int kEngineWindowMode = -1;
// trackerFlag: kTrackerOff leaves the pitch tracker out of a positive window mode.
constexpr int kTrackerOff = 0;
// kind: kCorrelationKind makes the correlation analysis; any other kind the
// tracker-only analysis, which uses marks, sampleRate and channels.
constexpr int kCorrelationKind = 1;
// bufferSize: kDefaultBufferSize sizes the buffer by the rate band.
constexpr int kDefaultBufferSize = 0;

VnlStatus createPSOLAAnalysis(CPSOLAAnalysisIf** out, CPitchMarksIf* marks, float sampleRate, int windowMode,
                              int channels, int trackerFlag, int kind, int bufferSize);
