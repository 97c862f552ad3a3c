#pragma once

#include "engine/pvoc/OnsetFrame.h"

#include <cstdint>

class COnsetDetector;

// Decides, frame by frame, how the stretch places the hits the onset
// detector found. While a hit crosses the window, each frame would repeat it
// at its own place in the output, off by the stretch's drift times its
// distance from the frame's centre, and spread it over the window with its
// regions' rotations: the pre-echo and smear of a phase vocoder. Instead only
// the frame it crosses the centre in restarts on it, moved to the mapped
// place; the frames before stand for what precedes it, and those after carry
// it on bin by bin from there.
class COnsetPlacement
{
public:
    // Windows of `windowLength` samples; hits from `detector`, whose time
    // line the pushed hops follow from a reset on. Without a detector no
    // frame places a hit.
    void setWindowLength(int windowLength) { m_windowLength = windowLength; }
    void setDetector(const COnsetDetector* detector) { m_detector = detector; }
    void reset();

    // The window moves on by `count` samples. Hits are placed only while
    // `searching` (not in the frames that start a stream, which restart
    // every peak anyway).
    void push(int count, bool searching);

    // The frame over the newest N samples at a stretch of `ratio` (output
    // over input hop), the window moving by `inputHop`.
    OnsetFrame frame(float ratio, int inputHop);

private:
    // Blocks ahead of the hit that the frames before it leave out too: the
    // band split spreads a hit back over the samples ahead of it (a click's 9
    // to 32 samples ahead of its peak, up to 5 % of its energy still ahead).
    // Analysed, the edge would be synthesised where those frames stand, ahead
    // of the hit by the stretch's drift times its distance from their centre.
    static constexpr int kLeadingEdgeBlocks = 2;

    const COnsetDetector* m_detector = nullptr;
    int m_windowLength = 0;
    // Samples pushed since the reset, and the first that may hold a hit.
    std::int64_t m_position = 0;
    std::int64_t m_searchFrom = 0;
    // The hit being placed (-1: none) and whether its restart has been placed.
    std::int64_t m_onset = -1;
    bool m_restarted = false;
};
