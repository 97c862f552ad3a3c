#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One effect type as the plug-in registers it with an RTAS host.
struct RtasEffectType
{
    std::string name;
    std::string manufacturerName;
    std::uint32_t version;
    std::uint32_t manufacturerId;
    std::uint32_t productId;
    std::uint32_t typeId;
    std::uint32_t category;
    int inputChannels;
    int outputChannels;
};

// An effect type per channel configuration of the plug-in, with the type IDs
// that its AAX components carry as native plug-in IDs.
std::vector<RtasEffectType> describeRtasEffectTypes();
