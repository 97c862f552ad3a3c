/*
 * Stores the type name and channel counts, and runs the effect initialisation on the first Init
 * only.
 */
#include "platform/rtas/CEffectProcessRTAS.h"

#include <utility>

CEffectProcessRTAS::CEffectProcessRTAS(std::string typeName, int inputs, int outputs)
    : typeName(std::move(typeName)), inputs(inputs), outputs(outputs)
{
}

void CEffectProcessRTAS::Init()
{
    if (initialised)
        return;
    initialised = true;
    rtasEffectInit();
}
