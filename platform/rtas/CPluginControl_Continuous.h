#pragma once

#include "platform/rtas/CPluginControl.h"

#include <array>
#include <string>

// The library's continuous control: a name, a range of real values and a
// default. The conversions between real and control values are left to the
// control that derives from it.
class CPluginControl_Continuous : public CPluginControl
{
public:
    CPluginControl_Continuous(std::string name, double minimum, double maximum, double defaultReal, RtasLong automatable,
                              RtasLong orientation, RtasLong taper);

    void SetContinuousRange(double minimum, double maximum);
    double GetContinuousMinimum() const { return rangeMinimum; }
    double GetContinuousMaximum() const { return rangeMaximum; }

    const std::string& GetConstructionName() const { return constructionName; }
    double GetConstructionDefault() const { return constructionDefault; }
    // Automatable, orientation and taper as given at construction.
    const std::array<RtasLong, 3>& GetConstructionFlags() const { return constructionFlags; }

private:
    const std::string constructionName;
    const double constructionDefault;
    const std::array<RtasLong, 3> constructionFlags;
    double rangeMinimum;
    double rangeMaximum;
};
