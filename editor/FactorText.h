#pragma once

#include <juce_core/juce_core.h>

// Value-box texts of a normalised Pitch or Timbre value. Modes: 0 percent
// (50 to 200), 1 semitones (-12 to +12), any other the plain value.
void formatFactorText(float value, juce::String& out, int mode);

// The normalised value of a typed text; a number without a normalised value
// (a negative percentage) gives NaN.
float parseFactorText(juce::String text, int mode);
