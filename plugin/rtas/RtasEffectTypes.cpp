/*
 * Builds one RTAS effect type per preferred channel configuration; all types share the plug-in's
 * identity and category and differ only in channel counts and type ID.
 */
#include "plugin/rtas/RtasEffectTypes.h"

#include "platform/rtas/RtasTypes.h"
#include "plugin/LumoraIdentity.h"

namespace
{
constexpr std::uint32_t kTypeIdBase = 0x6A636161; // 'jcaa'
constexpr short kChannelConfigurations[][2] = {JucePlugin_PreferredChannelConfigurations};
} // namespace

std::vector<RtasEffectType> describeRtasEffectTypes()
{
    std::vector<RtasEffectType> types;
    // Type IDs count up in list order: the first configuration gets kTypeIdBase, the third
    // kTypeIdBase + 2.
    for (const auto& configuration : kChannelConfigurations)
        types.push_back({LumoraIdentity::kName, LumoraIdentity::kManufacturer, LumoraIdentity::kVersionCode,
                         LumoraIdentity::kManufacturerCode, LumoraIdentity::kPluginCode,
                         kTypeIdBase + static_cast<std::uint32_t>(types.size()), kRtasCategoryPitchShift,
                         configuration[0], configuration[1]});
    return types;
}
