#pragma once

// What a frame does about a percussive onset in its window: local indices
// of the window, 0 .. N.
struct OnsetFrame
{
    // Every bin restarts from its analysis phase, the frame's content delayed
    // by `shift` samples so that the onset lands where the stretch maps it.
    bool restart = false;
    float shift = 0.0f;
    // Every bin propagates its own phase: the onset, already where it belongs,
    // stays whole instead of turning with its regions' peaks.
    bool unlocked = false;
    // Window samples analysed as silence, faded to over the samples ahead of
    // them, with a held tone's level kept: the frame stands for one side of
    // the onset only.
    int ignoreFrom = 0;
    int ignoreTo = 0;
    // Window samples that take no part in the overlap-add: the onset or the
    // silence before it placed at the wrong side of where the onset belongs.
    int cutFrom = 0;
    int cutTo = 0;

    bool leavesOut() const { return ignoreFrom < ignoreTo; }
    // Each bin turns by its own rotation rather than its region's peak's.
    bool turnsEveryBin() const { return restart || unlocked; }
};
