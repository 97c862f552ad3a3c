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

    // Whether a block from a host has the shape this processor writes, checked
    // before any XML parser sees it: the header, a byte count that the block
    // holds together with its zero byte, printable ASCII text, and one complete
    // element with attributes and no children, optionally after an XML
    // declaration.
    static bool isWellFormed(const void* data, int sizeInBytes);

    // A saved value as a finite number; false for any other text, surrounding
    // white space aside.
    static bool readNumber(const juce::String& text, float& value);
};
