#pragma once

#include <juce_graphics/juce_graphics.h>

// The colour a control surface asks for when it highlights a parameter: codes
// 0 red, 1 blue, 2 green and 3 yellow; any other code gives `other`.
juce::Colour controlHighlightColour(int code, juce::Colour other);
