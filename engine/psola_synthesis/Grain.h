#pragma once

namespace PSOLASynthForLumoraPro
{

// What happens to one grain, decided before it is written.
struct Grain
{
    // Mark index; -1 when no mark is usable.
    int index = -1;
    // Input-buffer index it is cut at, and that on the analysis time line.
    int cut = 0;
    int position = 0;
    // Read this far past its cut, -0.5 .. 0.5 samples; and how far the cut
    // moved to continue the grain before it.
    double fraction = 0.0;
    int continuedOffset = 0;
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
    // A transient fades in over the first sixteenth of its span.
    int crossfade() const { return span >> 4; }
};

} // namespace PSOLASynthForLumoraPro
