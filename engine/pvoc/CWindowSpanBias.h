#pragma once

#include <array>

// A frame that holds signal over only part of its window (a note that starts
// or stops in digital silence) measures a partial's phase with a bias: the arg
// of the window weighted by the signal's magnitude over that span, turned by
// the partial's offset from its bin centre. Without the magnitude a note that
// swells in would weigh its quiet start fully, and a faint spread of the note
// back into the silence before it (a band cut out of the input has one) would
// count as the note from the spread's first sample. Weighted moments of the
// span give the bias for any offset without a walk over the window per
// partial.
class CWindowSpanBias
{
public:
    // The span [first, end) of a window of `length` samples centred at
    // length / 2, the frame's signal weighting each sample by its magnitude;
    // a span that covers the window has no bias.
    void measure(const float* window, const float* signal, int length, int first, int end);

    bool truncated() const { return m_truncated; }

    // Silence before the signal and signal up to the window's end: a note
    // that started inside the window, its partials not yet measured apart by
    // their phases.
    bool noteStarts() const { return m_noteStarts; }

    // Phase bias, radians, of a partial `offset` radians per sample above its
    // bin centre; 0 when the span is the whole window.
    double phase(double offset) const;

private:
    // Enough terms of the exponential's series for offsets up to a bin.
    static constexpr int kTerms = 24;

    std::array<double, kTerms> m_moments{};
    double m_halfLength = 0.0;
    bool m_truncated = false;
    bool m_noteStarts = false;
};
