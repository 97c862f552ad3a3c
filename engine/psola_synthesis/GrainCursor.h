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
    // How far that grain's cut moved to continue the one before it, and how
    // far past its cut it was read.
    int continuedOffset = 0;
    double cutFraction = 0.0;
    bool inTransient = false;
    int lastTransientPosition = 0;
};

} // namespace PSOLASynthForLumoraPro
