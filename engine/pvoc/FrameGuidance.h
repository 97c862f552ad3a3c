#pragma once

#include "engine/pvoc/OnsetFrame.h"

#include <cstdint>

// What the reference channel decides for one frame of the phase vocoder: the
// onset's placement from its input before the analysis, the rest once after
// it, each followed by every stage that comes after.
struct FrameGuidance
{
    // The earlier frame that a peak's region is measured against to decide a
    // restart, and why.
    enum class Comparison : std::uint8_t
    {
        // Two hops back: a change that builds over a hop still counts.
        frameBeforeLast,
        // The last frame, at a stretch above 1 with the base hop.
        lastAtBaseHop,
        // The last frame, for the stream's second: the frame before the
        // first was never measured, and against its zeros every peak of a
        // note that starts the stream would restart again, out of step with
        // the first frame.
        lastAtStreamStart,
        // The last frame, because a note began inside it out of silence:
        // against the older frame, which held less of the note or none, the
        // note would restart hop after hop while the window fills.
        lastAfterNoteStart,
    };

    // Why a peak restarts from its analysis phase instead of propagating.
    enum class Restart : std::uint8_t
    {
        none,
        // Its region's energy rose far beyond what it held: a new event.
        energyRose,
        // Less than half a bin from 0 Hz, it holds the DC bin's leakage,
        // which keeps its analysed value: rotated, it would cancel part of
        // the offset.
        measuresDc,
    };

    // The reference's window holds signal over only part of its span: a
    // note starts or stops in digital silence within it.
    bool partlyFilled = false;
    // Peaks found by magnitude, not by frequency: a partly filled frame
    // whose frequencies found partials rather than an impulse.
    bool peaksByMagnitude = false;
    // This frame or the last one was partly filled: the change of the span's
    // phase bias is kept at its own size in the propagated phases.
    bool correctsSpanBias = false;
    Comparison comparison = Comparison::frameBeforeLast;
    // The ratio the peaks' phases advance by from the last frame.
    float propagationRatio = 1.0f;
    // Unstretched since the last frame: the offsets that earlier stretches
    // left between the propagated and the analysis phases are drawn back.
    bool drawsToAnalysisPhases = false;
    // A percussive onset in the window: which part the frame analyses and
    // synthesises, and whether its bins restart on the onset or carry it on.
    OnsetFrame onset;
};
