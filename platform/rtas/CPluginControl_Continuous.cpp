/*
 * Stores each constructor argument unchanged; only the range, which SetContinuousRange replaces,
 * can change after construction, while name, default and flags stay fixed.
 */
#include "platform/rtas/CPluginControl_Continuous.h"

#include <utility>

CPluginControl_Continuous::CPluginControl_Continuous(std::string name, double minimum, double maximum, double defaultReal,
                                                     RtasLong automatable, RtasLong orientation, RtasLong taper)
    : constructionName(std::move(name)),
      constructionDefault(defaultReal),
      constructionFlags{automatable, orientation, taper},
      rangeMinimum(minimum),
      rangeMaximum(maximum)
{
}

void CPluginControl_Continuous::SetContinuousRange(double minimum, double maximum)
{
    // The bounds are stored as given, with no check on their order.
    rangeMinimum = minimum;
    rangeMaximum = maximum;
}
