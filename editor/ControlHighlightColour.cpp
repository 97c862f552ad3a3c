/*
 * A switch maps codes 0 to 3 to fixed opaque colours; negative and larger codes fall to `other`.
 */
#include "editor/ControlHighlightColour.h"

juce::Colour controlHighlightColour(int code, juce::Colour other)
{
    switch (code)
    {
        case 0: return juce::Colour(0xFFFF0000);
        case 1: return juce::Colour(0xFF0000FF);
        case 2: return juce::Colour(0xFF008000);
        case 3: return juce::Colour(0xFFFFFF00);
        default: return other;
    }
}
