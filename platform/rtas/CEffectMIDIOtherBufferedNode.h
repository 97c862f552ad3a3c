#pragma once

#include <cstdint>
#include <string>
#include <utility>

// The library's MIDI input node of an effect: the events of the channels in
// its mask are buffered for the process's next render call.
class CEffectMIDIOtherBufferedNode
{
public:
    CEffectMIDIOtherBufferedNode(std::string name, int capacityEvents) : name(std::move(name)), capacity(capacityEvents) {}

    void Initialize(std::uint16_t channels, bool enable)
    {
        channelMask = channels;
        enabled = enable;
    }

    const std::string& GetName() const { return name; }
    int GetCapacity() const { return capacity; }
    std::uint16_t GetChannelMask() const { return channelMask; }
    bool IsEnabled() const { return enabled; }

private:
    const std::string name;
    const int capacity;
    std::uint16_t channelMask = 0;
    bool enabled = false;
};
