#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace juce
{
class AudioProcessor;
}

// One channel configuration as the plug-in describes it to an AAX host.
struct AaxComponentDescription
{
    std::uint32_t nativePlugInId;
    int inputChannels;
    int outputChannels;
    std::uint32_t manufacturerId;
    std::uint32_t productId;
    bool canBypass;
    int bypassPortBytes;
    int privateDataBytes;
    std::string midiNodeName;
    std::uint32_t midiChannelMask;
};

struct AaxParameterDescription
{
    std::string identifier;
    std::string name;
    float minimum;
    float maximum;
    float defaultValue;
    bool automatable;
};

struct AaxEffectDescription
{
    std::string effectName;
    std::string manufacturerName;
    std::string packageName;
    std::uint32_t packageVersion;
    std::uint32_t category;
    std::vector<AaxComponentDescription> components;
    std::vector<AaxParameterDescription> parameters;
};

// What the plug-in registers with an AAX host: a component per channel
// configuration of 1 to 8 channels, a host parameter per automatable
// processor parameter (identifier: its index) and the master bypass.
AaxEffectDescription describeAaxEffect(juce::AudioProcessor& processor);
