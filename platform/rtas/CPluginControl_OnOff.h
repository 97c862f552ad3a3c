#pragma once

#include "platform/rtas/CPluginControl.h"

#include <cstdint>
#include <string>

// The library's two-state control, value 0 off and 1 on. Its name list holds
// the names from the longest to the shortest, one a line; the host gets the
// longest that fits its buffer.
class CPluginControl_OnOff : public CPluginControl
{
public:
    CPluginControl_OnOff(std::uint32_t code, std::string nameList, RtasLong defaultOn, RtasLong automatable, RtasLong orientation,
                         RtasLong taper);

    RtasLong GetID() override { return static_cast<RtasLong>(code); }
    RtasLong GetDefaultValue() override { return defaultValue; }
    void SetDefaultValue(RtasLong value) override { defaultValue = value != 0 ? 1 : 0; }
    RtasLong GetNumSteps() override { return 2; }
    RtasLong ConvertStringToValue(const char* text) override;
    bool IsKeyValid(RtasLong value) override { return value == 0 || value == 1; }
    void GetNameOfLength(char* name, int maxLength, RtasShort unused) override;
    RtasLong GetOrientation() override { return orientation; }
    RtasLong GetTaper() override { return taper; }
    RtasLong GetSensitivity() override { return 1; }
    void GetValueString(char* text, int maxLength, RtasLong value) override;
    bool IsAutomatable() override { return automatable != 0; }
    RtasLong ConvertRealToControlValue(double real) override { return real >= 0.5 ? 1 : 0; }
    double ConvertControlValueToReal(RtasLong value) override { return value != 0 ? 1.0 : 0.0; }

    const std::string& GetNameList() const { return nameList; }

private:
    const std::uint32_t code;
    const std::string nameList;
    RtasLong defaultValue;
    const RtasLong automatable;
    const RtasLong orientation;
    const RtasLong taper;
};
