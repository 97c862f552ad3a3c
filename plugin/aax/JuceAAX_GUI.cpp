/*
 * Turns the control surface's highlight request into the processor's setControlHighlight, when the
 * identifier is a decimal parameter index.
 */
#include "plugin/aax/JuceAAX_GUI.h"

#include "plugin/CvnlAudioProcessor.h"
#include "plugin/aax/JuceAAX_Processor.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace
{
// The whole text as a decimal number, or -1.
long decimalIndex(AAX_CParamID identifier)
{
    if (identifier == nullptr || *identifier == '\0')
        return -1;
    char* end = nullptr;
    errno = 0;
    const long index = std::strtol(identifier, &end, 10);
    // The whole text must be consumed, so "2x" gives -1. strtol itself skips leading white space
    // and reads a sign, and "-1" is then refused by the caller.
    return (*end == '\0' && errno == 0) ? index : -1;
}
} // namespace

AAX_Result JuceAAX_GUI::SetControlHighlightInfo(AAX_CParamID identifier, AAX_CBoolean highlighted, AAX_EHighlightColor colour)
{
    auto* const owner = dynamic_cast<JuceAAX_Processor*>(GetEffectParameters());
    const long index = decimalIndex(identifier);
    // The INT_MAX bound keeps the later conversion to int lossless where long is wider than int.
    if (owner == nullptr || index < 0 || index > INT_MAX)
        return AAX_SUCCESS;
    if (auto* const processor = dynamic_cast<CvnlAudioProcessor*>(&owner->processor()))
        processor->setControlHighlight(static_cast<int>(index), highlighted != 0, colour);
    return AAX_SUCCESS;
}
