#pragma once

#include <juce_core/juce_core.h>

// The saved settings as the state block carries them: an XML element in
// JUCE's binary wrapping (magic "VC2!", little-endian byte count, the text on
// one line without a declaration, a zero byte).
struct PluginStateBlock
{
    float pitch;
    float timbre;
    float input;
    bool linked;
    int uiWidth;
    int uiHeight;
    int colour;

    static constexpr const char* kTagName = "lumoraPitchSettings";

    // Numbers are written as "%.9g" in the C locale whatever the host's locale.
    juce::String toText() const;
    void writeTo(juce::MemoryBlock& destination) const;
};
