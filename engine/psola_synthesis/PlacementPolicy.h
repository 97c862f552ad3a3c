#pragma once

namespace PSOLASynthForLumoraPro
{

// Where a grain is cut from the input.
enum class CutRule
{
    // At its mark.
    AtMark,
    // At the read position: unstretched grains follow each other without a gap.
    CopyThrough,
    // At its mark, moved where a sharp onset in it lands in time, or near the
    // read position where a tone repeats (marks are skipped).
    AnchorAndAlign,
    // At its mark, moved where a sharp onset in it lands in time; the marks
    // are chosen about the read position less the crossfades' lag (marks repeat).
    AnchorAndLag,
};

// How grains are placed, chosen whenever the stretch, the pitch, the
// placement or the transient handling changes:
//
//   stretch   pitch   transient grains | cut
//   1         1 (*)   any              | CopyThrough
//   below 1   1       off              | AnchorAndAlign
//   above 1   1       off              | AnchorAndLag
//   otherwise                          | AtMark
//   (*) or any pitch with integer placement
//
//   Interpolated grains: sinc placement on and a pitch other than 1.
//   Transient grains: transient handling on.
//   Stretched (not 1), grains are spaced at the marks' mean period; stretched
//   above 1, the marks' distance from the read position is fed back into the search.
struct PlacementPolicy
{
    CutRule cut = CutRule::CopyThrough;
    bool interpolated = false;
    bool transientGrains = false;
    bool evenSpacing = false;
    bool selectionFeedback = false;

    static PlacementPolicy choose(float stretch, float pitch, bool interpolate, bool transientHandling)
    {
        PlacementPolicy policy;
        policy.interpolated = interpolate && pitch != 1.0f;
        policy.transientGrains = transientHandling;
        policy.evenSpacing = stretch != 1.0f;
        policy.selectionFeedback = stretch > 1.0f;
        if (stretch == 1.0f)
            policy.cut = policy.interpolated ? CutRule::AtMark : CutRule::CopyThrough;
        else if (pitch != 1.0f || transientHandling)
            policy.cut = CutRule::AtMark;
        else
            policy.cut = stretch < 1.0f ? CutRule::AnchorAndAlign : CutRule::AnchorAndLag;
        return policy;
    }

    bool anchors() const { return cut == CutRule::AnchorAndAlign || cut == CutRule::AnchorAndLag; }
};

} // namespace PSOLASynthForLumoraPro
