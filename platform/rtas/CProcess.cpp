/*
 * Keeps the controls in a vector and maps the host's 1-based control numbers onto it. Each lookup
 * goes through GetControl, so a number outside 1..count changes nothing.
 */
#include "platform/rtas/CProcess.h"

RtasLong CProcess::AddControl(std::unique_ptr<CPluginControl> control)
{
    controls.push_back(std::move(control));
    // The count after the push is the new control's 1-based number.
    return GetNumControls();
}

CPluginControl* CProcess::GetControl(RtasLong number) const
{
    return number >= 1 && number <= GetNumControls() ? controls[static_cast<std::size_t>(number - 1)].get() : nullptr;
}

void CProcess::SetControlValue(RtasLong number, RtasLong value)
{
    if (CPluginControl* const control = GetControl(number))
    {
        control->SetValue(value);
        // Runs only after the stored value changed, never for an unknown number.
        UpdateControlValueInAlgorithm(number);
    }
}

RtasLong CProcess::rtasSetControlHighlight(RtasLong control, RtasShort highlighted, RtasShort colour)
{
    if (CPluginControl* const target = GetControl(control))
        target->SetHighlight(highlighted > 0, colour);
    return 0;
}

RtasLong CProcess::rtasGetControlIndexAtPoint(RtasLong, RtasLong* control)
{
    if (control != nullptr)
        *control = 0;
    return 0;
}
