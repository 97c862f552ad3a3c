#include "editor/FactorText.h"

#include <cmath>

void formatFactorText(float value, juce::String& out, int mode)
{
    const float semitones = (value * 2.0f - 1.0f) * 12.0f;
    switch (mode)
    {
    case 0:
        out = juce::String::formatted("%6.2f", static_cast<double>(std::exp2(semitones / 12.0f) * 100.0f));
        break;
    case 1:
        out = juce::String::formatted("%+6.2f", static_cast<double>(semitones));
        break;
    default:
        out = juce::String::formatted("%1.2f", static_cast<double>(value));
        break;
    }
}

float parseFactorText(juce::String text, int mode)
{
    const float v = text.replace(",", ".").getFloatValue();
    switch (mode)
    {
    case 0:
        return (std::log(v / 100.0f) * 1.442695f + 1.0f) * 0.5f;
    case 1:
        return (v / 12.0f + 1.0f) * 0.5f;
    default:
        return v;
    }
}
