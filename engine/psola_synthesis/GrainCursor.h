#pragma once

namespace PSOLASynthForLumoraPro
{

// Where the grain loop stands between two grains. Output positions are
// relative to the output buffer's start, the others on the analysis time line.
struct GrainCursor
{
    // Where the next grain is taken from.
    double readPosition = 0.0;
    // What whole-sample grain spacing has left of the marks' mean period.
    double periodCarry = 0.0;
    // Where the marks played so far lie from the read position, summed.
    double selectionError = 0.0;
    // Start of the output the next grain still overlaps (before it the output
    // is final), and the end of the written output.
    int outputPosition = 0;
    int outputEnd = 0;
    // Fade-in length of the next grain.
    int grainLength = 0;
    // Mark played last, where its grain was cut, and how often in a row.
    int previousMark = 0;
    int cutPosition = 0;
    int repeatCount = 1;
    bool inTransient = false;
    int lastTransientPosition = 0;
};

// The input held in the input buffers: fill frames that end at analysis-time
// position end.
struct HeldInput
{
    int fill = 0;
    int end = 0;

    // Input-buffer index of an analysis-time position, and back.
    int index(int position) const { return position + fill - end; }
    int position(int index) const { return index + end - fill; }
};

// What happens to one grain, decided before it is written.
struct Grain
{
    // Mark index; -1 when no mark is usable.
    int index = -1;
    // Input-buffer index it is cut at, and that on the analysis time line.
    int cut = 0;
    int position = 0;
    // Tail length in input samples.
    int period = 0;
    // A transient grain passes transientLength samples after its cut through
    // unstretched, cross-faded in over span samples before it; 0 otherwise.
    int transientLength = 0;
    int span = 0;
    // The cursor's selection error and period carry after this grain.
    double selectionError = 0.0;
    double periodCarry = 0.0;
    // One past the last input index its cut rules consulted.
    int consulted = 0;

    bool transient() const { return transientLength > 0; }
};

} // namespace PSOLASynthForLumoraPro
