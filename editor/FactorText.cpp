#include "editor/FactorText.h"

#include <cmath>

namespace
{
// A number that shows as zero at two decimals is shown as +0: a value a hair
// below it (0.4999999 after the link's arithmetic) must not read "-0.00".
double shownWithTwoDecimals(float number)
{
    return std::round(static_cast<double>(number) * 100.0) == 0.0 ? 0.0 : static_cast<double>(number);
}
} // namespace

void formatFactorText(float value, juce::String& out, int mode)
{
    const float semitones = (value * 2.0f - 1.0f) * 12.0f;
    switch (mode)
    {
    case 0:
        out = juce::String::formatted("%6.2f", static_cast<double>(std::exp2(semitones / 12.0f) * 100.0f));
        break;
    case 1:
        out = juce::String::formatted("%+6.2f", shownWithTwoDecimals(semitones));
        break;
    default:
        out = juce::String::formatted("%1.2f", shownWithTwoDecimals(value));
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
