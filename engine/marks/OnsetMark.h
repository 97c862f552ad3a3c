#pragma once

#include "engine/marks/CPitchMarksIf.h"

// A mark whose onset measure passes the threshold opens a transient: the
// analysis gives the next two marks none, and the synthesis, where its
// transient grains are on, plays it once and never skips it. The engine's
// threshold is also the synthesis's own from its start.
constexpr float kOnsetMarkThreshold = 0.7f;

inline bool isOnset(const CPitchMarksIf& marks, int i, float threshold = kOnsetMarkThreshold)
{
    return marks.getOnset(i) > threshold;
}
