#pragma once

#include "platform/rtas/CPluginControl_Continuous.h"
#include "plugin/rtas/JucePlugInProcess.h"

class CvnlAudioProcessor;

// The host control of one processor parameter. Its control value encodes the
// normalised value v as v * 4294967295 - 2147483648, rounded half to even and
// limited to the 32-bit range; texts, range and default are the processor's.
class JucePlugInProcess::JucePluginControlContinuous : public CPluginControl_Continuous
{
public:
    explicit JucePluginControlContinuous(int index);

    void setProcessor(juce::AudioProcessor* owner) { processor = owner; }

    static RtasLong toControlValue(double normalised);
    static float toNormalised(RtasLong value);

    RtasLong GetID() override { return index + 1; }
    // The processor's default, in display units, placed in the display range.
    RtasLong GetDefaultValue() override;
    void SetDefaultValue(RtasLong) override {}
    RtasLong GetNumSteps() override { return -1; }
    // The text in display units, as the host shows it, placed in the display range.
    RtasLong ConvertStringToValue(const char* text) override;
    bool IsKeyValid(RtasLong) override { return true; }
    void GetNameOfLength(char* name, int maxLength, RtasShort unused) override;
    RtasLong GetOrientation() override { return 0; }
    RtasLong GetTaper() override { return 0; }
    RtasLong GetSensitivity() override { return 1; }
    void GetValueString(char* text, int maxLength, RtasLong value) override;
    bool IsAutomatable() override;
    RtasLong ConvertRealToControlValue(double real) override { return toControlValue(static_cast<float>(real)); }
    double ConvertControlValueToReal(RtasLong value) override { return toNormalised(value); }

private:
    CvnlAudioProcessor* displayOperations() const;
    float normalisedFromDisplay(float display) const;

    juce::AudioProcessor* processor = nullptr;
    const int index;
};
