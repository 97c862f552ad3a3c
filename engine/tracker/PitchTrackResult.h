#pragma once

// What the pitch tracker reports for one analysed frame.
struct PitchTrackResult
{
    float f0 = 0.0f;          // Hz
    float voicing = 0.0f;     // harmonicity in dB; 0 for an unvoiced frame
    float level = 0.0f;       // RMS-like level of the frame
    float levelChange = 0.0f; // (level - previous level) / level
    float spread = 0.0f;      // width plus lack of prominence of the chosen peak
};
