/*
 * Implements the host control of one parameter: a fixed index into the processor given by
 * setProcessor. Its name, text, automation flag and display range are read from that processor on
 * each call. Display values are mapped into 0 to 1 by normalisedFromDisplay and then encoded by
 * toControlValue; toNormalised decodes.
 */
#include "plugin/rtas/JucePluginControlContinuous.h"

#include "plugin/CvnlAudioProcessor.h"

#include <limits>

namespace
{
constexpr double kValueSteps = 4294967295.0;
constexpr double kValueOffset = 2147483648.0;

void copyText(const juce::String& source, char* destination, int maxLength)
{
    // Nothing is written without a buffer of positive size.
    if (destination != nullptr && maxLength > 0)
        source.copyToUTF8(destination, static_cast<std::size_t>(maxLength));
}
} // namespace

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

JucePlugInProcess::JucePluginControlContinuous::JucePluginControlContinuous(int index)
    : CPluginControl_Continuous("", 0.0, 1.0, 0.0, 1, 0, 0), index(index)
{
}

RtasLong JucePlugInProcess::JucePluginControlContinuous::toControlValue(double normalised)
{
    // 0 gives -2147483648, and the first test returns the minimum; 1 gives 2147483647, and the
    // second returns the maximum; 0.5 gives -0.5, which rounds to 0. NaN also fails the first test
    // and gives the minimum.
    const double scaled = normalised * kValueSteps - kValueOffset;
    if (!(scaled > -kValueOffset))
        return std::numeric_limits<RtasLong>::min();
    if (scaled >= kValueOffset - 1.0)
        return std::numeric_limits<RtasLong>::max();
    return juce::roundToInt(scaled);
}

float JucePlugInProcess::JucePluginControlContinuous::toNormalised(RtasLong value)
{
    // The minimum decodes to 0 and the maximum to 1.
    return static_cast<float>((static_cast<double>(value) + kValueOffset) / kValueSteps);
}

RtasLong JucePlugInProcess::JucePluginControlContinuous::GetDefaultValue()
{
    CvnlAudioProcessor* const display = displayOperations();
    // Without display ranges the default is normalised 0, the minimum control value.
    return toControlValue(display != nullptr ? normalisedFromDisplay(display->getParameterDefaultDisplayValue(index)) : 0.0f);
}

RtasLong JucePlugInProcess::JucePluginControlContinuous::ConvertStringToValue(const char* text)
{
    // Text that is not a number reads as 0; with a range of -12 to 12, "0" becomes 0.5.
    return toControlValue(normalisedFromDisplay(juce::String::fromUTF8(text).getFloatValue()));
}

void JucePlugInProcess::JucePluginControlContinuous::GetNameOfLength(char* name, int maxLength, RtasShort)
{
    copyText(processor != nullptr ? processor->getParameterName(index) : juce::String(), name, maxLength);
}

void JucePlugInProcess::JucePluginControlContinuous::GetValueString(char* text, int maxLength, RtasLong value)
{
    CvnlAudioProcessor* const display = displayOperations();
    copyText(display != nullptr ? display->getParameterTextForValue(index, toNormalised(value)) : juce::String(), text, maxLength);
}

bool JucePlugInProcess::JucePluginControlContinuous::IsAutomatable()
{
    return processor != nullptr && processor->isParameterAutomatable(index);
}

CvnlAudioProcessor* JucePlugInProcess::JucePluginControlContinuous::displayOperations() const
{
    return dynamic_cast<CvnlAudioProcessor*>(processor);
}

float JucePlugInProcess::JucePluginControlContinuous::normalisedFromDisplay(float display) const
{
    CvnlAudioProcessor* const operations = displayOperations();
    // Without ranges the value is taken as already normalised.
    if (operations == nullptr)
        return display;
    const float minimum = operations->getParameterMinDisplayValue(index);
    const float span = operations->getParameterMaxDisplayValue(index) - minimum;
    // From -12 to 12, 6 gives 18 / 24 = 0.75; an empty or inverted range gives 0.
    return span > 0.0f ? (display - minimum) / span : 0.0f;
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
