#pragma once

#include "engine/pvoc/OnsetFrame.h"
#include "foundation/CTArray.h"

// Finds percussive onsets in the reference channel's input and decides, frame
// by frame, how the stretch places them. An onset is a short block whose
// energy jumps far above every block of the last dozen milliseconds and comes
// close to its top at once: a hit, a pluck or a click rises so, a note's swell
// or a faded-in burst does not. While the onset crosses the window, each frame
// would repeat it at its own place in the output, off by the stretch's drift
// times its distance from the frame's centre, and spread it over the window
// with its regions' rotations: the pre-echo and smear of a phase vocoder.
// Instead only the frame it crosses the centre in restarts on it, moved to the
// mapped place; the frames before stand for what precedes it, and those after
// carry it on bin by bin from there.
class COnsetPlacement
{
public:
    // Sizes the block history for windows of `windowLength` samples; the
    // only allocation.
    bool allocate(int windowLength);
    void reset();

    // The newest `count` input samples of the reference channel; onsets are
    // looked for only while `searching` (not in the frames that start a
    // stream, which restart every peak anyway).
    void push(const float* input, int count, bool searching);

    // The frame over the newest N samples at a stretch of `ratio` (output
    // over input hop), the window moving by `inputHop`.
    OnsetFrame frame(float ratio, int inputHop);

private:
    static constexpr int kBlocksPerWindow = 128;
    static constexpr int kHistoryBlocks = 16;
    // Blocks after a rise within which it must have come close to its top.
    static constexpr int kConfirmBlocks = 4;
    // Blocks ahead of the onset that the frames before it leave out too: a
    // band split spreads a hit back over the samples ahead of it, and the
    // onset is found within that leading edge (a click's 9 to 32 samples
    // ahead of its peak, up to 5 % of its energy still ahead). Analysed, the
    // edge would be synthesised where those frames stand, ahead of the hit by
    // the stretch's drift times its distance from their centre.
    static constexpr int kLeadingEdgeBlocks = 2;

    void scan(const float* input, int count);
    void startBlock();
    void pushBlock(float energy);
    void confirm(float energy);
    void track(float energy, int age);

    int m_windowLength = 0;
    int m_blockLength = 0;
    bool m_searching = false;
    // Samples of the block in progress and their energy so far.
    int m_blockFill = 0;
    float m_blockEnergy = 0.0f;
    CTArray<float> m_history;
    int m_historyNext = 0;
    // The loudest block before the one in progress, the square a sample of
    // it must pass to rise as far, and the first that did (-1: none yet).
    float m_before = 0.0f;
    // The block before the one in progress rose as the leading edge of a
    // hit may; the rise in question came right after such a block.
    bool m_pastEdge = false;
    bool m_riseOnEdge = false;
    float m_loudSquare = 0.0f;
    int m_loudFrom = -1;
    // The loudest block energy of late, falling slowly, and its value before
    // the rise in question.
    float m_level = 0.0f;
    float m_levelBefore = 0.0f;
    // Blocks since a rise that may be an onset (-1 without one), the energy
    // of its last block, of its first two and the most of any two since.
    int m_riseBlocks = -1;
    // Samples from the rise's first loud sample to the end of its block.
    int m_riseLead = 0;
    float m_riseLast = 0.0f;
    float m_riseEarly = 0.0f;
    float m_risePeak = 0.0f;
    // Samples from the tracked onset to the newest input, or -1 without one;
    // the energy of its block; whether its restart has been placed.
    int m_onsetAge = -1;
    float m_onsetEnergy = 0.0f;
    bool m_restarted = false;
};
