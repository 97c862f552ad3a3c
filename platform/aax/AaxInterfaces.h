#pragma once

#include <cstdint>

// The least of the AAX host interfaces that the plug-in's AAX binding needs,
// written as a recording stand-in: the description the plug-in gives and the
// effect objects the host talks to.
using AAX_Result = std::int32_t;
constexpr AAX_Result AAX_SUCCESS = 0;

using AAX_CParamID = const char*;
using AAX_CBoolean = std::uint8_t;
using AAX_EHighlightColor = std::int32_t;

constexpr std::uint32_t AAX_ePlugInCategory_PitchShift = 4;

class AAX_IEffectParameters
{
public:
    virtual ~AAX_IEffectParameters() = default;
};

class AAX_IEffectGUI
{
public:
    virtual ~AAX_IEffectGUI() = default;
    virtual AAX_Result SetControlHighlightInfo(AAX_CParamID identifier, AAX_CBoolean highlighted, AAX_EHighlightColor colour) = 0;

    void setEffectParameters(AAX_IEffectParameters* parameters) { effectParameters = parameters; }
    AAX_IEffectParameters* GetEffectParameters() const { return effectParameters; }

private:
    AAX_IEffectParameters* effectParameters = nullptr;
};
