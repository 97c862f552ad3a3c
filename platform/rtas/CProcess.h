#pragma once

#include "platform/rtas/CPluginControl.h"
#include "platform/rtas/RtasTypes.h"

#include <memory>
#include <vector>

// The library's process: it owns the host controls, numbered from 1 in the
// order they were added, and answers the host's control callbacks.
class CProcess
{
public:
    virtual ~CProcess() = default;

    // The number of the control, now owned by the process.
    RtasLong AddControl(std::unique_ptr<CPluginControl> control);
    // Null for a number that names no control.
    CPluginControl* GetControl(RtasLong number) const;
    RtasLong GetNumControls() const { return static_cast<RtasLong>(controls.size()); }

    void DefineMasterBypassControlIndex(RtasLong number) { masterBypass = number; }
    RtasLong GetMasterBypassControlIndex() const { return masterBypass; }

    // The host's change of a control: stored, then handed to the algorithm.
    void SetControlValue(RtasLong number, RtasLong value);

    // Marks the control as highlighted on the host's control surface.
    virtual RtasLong rtasSetControlHighlight(RtasLong control, RtasShort highlighted, RtasShort colour);
    // Control 0, no control, at every point.
    virtual RtasLong rtasGetControlIndexAtPoint(RtasLong point, RtasLong* control);

protected:
    virtual void UpdateControlValueInAlgorithm(RtasLong /*number*/) {}

private:
    std::vector<std::unique_ptr<CPluginControl>> controls;
    RtasLong masterBypass = 0;
};
