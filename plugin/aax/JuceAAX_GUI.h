#pragma once

#include "platform/aax/AaxInterfaces.h"

// The AAX binding's effect GUI: passes the control surface's highlight of a
// parameter to the processor.
class JuceAAX_GUI : public AAX_IEffectGUI
{
public:
    // Always AAX_SUCCESS. The identifier must be a parameter index in decimal;
    // anything else (the master bypass among them) changes nothing.
    AAX_Result SetControlHighlightInfo(AAX_CParamID identifier, AAX_CBoolean highlighted, AAX_EHighlightColor colour) override;
};
