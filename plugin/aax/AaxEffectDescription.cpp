/*
 * Builds the AAX registration from a processor's own answers. It adds eight components for 1 to 8
 * channels with consecutive native IDs, then one 0..1 parameter per automatable processor
 * parameter, then the master bypass.
 */
#include "plugin/aax/AaxEffectDescription.h"

#include "platform/aax/AaxInterfaces.h"
#include "plugin/LumoraIdentity.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
constexpr int kConfigurations = 8;
constexpr std::uint32_t kNativeIdBase = LumoraIdentity::fourCharacterCode("jcaa");
} // namespace

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

AaxEffectDescription describeAaxEffect(juce::AudioProcessor& processor)
{
    AaxEffectDescription description;
    description.effectName = processor.getName().toStdString();
    description.manufacturerName = LumoraIdentity::kManufacturer;
    description.packageName = description.effectName;
    description.packageVersion = LumoraIdentity::kVersionCode;
    description.category = AAX_ePlugInCategory_PitchShift;
    // Index 0 becomes native ID kNativeIdBase with 1 input and 1 output, and index 7 becomes
    // kNativeIdBase + 7 with 8 and 8.
    for (int index = 0; index < kConfigurations; ++index)
        description.components.push_back({kNativeIdBase + static_cast<std::uint32_t>(index), index + 1, index + 1,
                                          LumoraIdentity::kManufacturerCode, LumoraIdentity::kPluginCode, true, 4, 8,
                                          description.effectName, 0xFFFF});
    for (int index = 0; index < processor.getNumParameters(); ++index)
        if (processor.isParameterAutomatable(index))
            description.parameters.push_back({std::to_string(index), processor.getParameterName(index).toStdString(), 0.0f,
                                              1.0f, processor.getParameter(index), true});
    // The master bypass is appended after the processor parameters, so it never shares an
    // index-based identifier with them.
    description.parameters.push_back({"MasterBypassID", "Master Bypass", 0.0f, 1.0f, 0.0f, true});
    return description;
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
