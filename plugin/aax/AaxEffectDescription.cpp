#include "plugin/aax/AaxEffectDescription.h"

#include "platform/aax/AaxInterfaces.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
constexpr std::uint32_t fourCharacters(const char (&code)[5])
{
    return (static_cast<std::uint32_t>(code[0]) << 24) | (static_cast<std::uint32_t>(code[1]) << 16) |
           (static_cast<std::uint32_t>(code[2]) << 8) | static_cast<std::uint32_t>(code[3]);
}

constexpr int kConfigurations = 8;
constexpr std::uint32_t kNativeIdBase = fourCharacters("jcaa");
constexpr std::uint32_t kVersionCode = 0x00010304;
} // namespace

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

AaxEffectDescription describeAaxEffect(juce::AudioProcessor& processor)
{
    AaxEffectDescription description;
    description.effectName = processor.getName().toStdString();
    description.manufacturerName = "Vornel";
    description.packageName = description.effectName;
    description.packageVersion = kVersionCode;
    description.category = AAX_ePlugInCategory_PitchShift;
    for (int index = 0; index < kConfigurations; ++index)
        description.components.push_back({kNativeIdBase + static_cast<std::uint32_t>(index), index + 1, index + 1,
                                           fourCharacters("Vrnl"), fourCharacters("lumP"), true, 4, 8,
                                           description.effectName, 0xFFFF});
    for (int index = 0; index < processor.getNumParameters(); ++index)
        if (processor.isParameterAutomatable(index))
            description.parameters.push_back({std::to_string(index), processor.getParameterName(index).toStdString(), 0.0f,
                                              1.0f, processor.getParameter(index), true});
    description.parameters.push_back({"MasterBypassID", "Master Bypass", 0.0f, 1.0f, 0.0f, true});
    return description;
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
