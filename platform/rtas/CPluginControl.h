#pragma once

#include "platform/rtas/RtasTypes.h"

#include <atomic>

// A host control of an RTAS process: the operations the host calls, in the
// library's order, and the value and highlight the library keeps for it.
// Control values are 32-bit integers whose meaning each control defines.
class CPluginControl
{
public:
    virtual RtasLong GetID() = 0;
    virtual RtasLong GetDefaultValue() = 0;
    virtual void SetDefaultValue(RtasLong value) = 0;
    virtual RtasLong GetNumSteps() = 0;
    virtual RtasLong ConvertStringToValue(const char* text) = 0;
    virtual bool IsKeyValid(RtasLong value) = 0;
    // Writes at most maxLength bytes, the terminating zero included.
    virtual void GetNameOfLength(char* name, int maxLength, RtasShort unused) = 0;
    virtual RtasLong GetOrientation() = 0;
    virtual RtasLong GetTaper() = 0;
    virtual RtasLong GetSensitivity() = 0;
    // Writes at most maxLength bytes, the terminating zero included.
    virtual void GetValueString(char* text, int maxLength, RtasLong value) = 0;
    virtual bool IsAutomatable() = 0;
    virtual ~CPluginControl() = default;
    virtual RtasLong ConvertRealToControlValue(double real) = 0;
    virtual double ConvertControlValueToReal(RtasLong value) = 0;

    // The value may be set by the plug-in on its audio thread while the host reads it.
    void SetValue(RtasLong value) { currentValue.store(value, std::memory_order_relaxed); }
    RtasLong GetValue() const { return currentValue.load(std::memory_order_relaxed); }

    void SetHighlight(bool on, RtasShort colour)
    {
        highlighted = on;
        highlightColour = colour;
    }
    bool IsHighlighted() const { return highlighted; }
    RtasShort GetHighlightColour() const { return highlightColour; }

private:
    std::atomic<RtasLong> currentValue{0};
    bool highlighted = false;
    RtasShort highlightColour = 0;
};
