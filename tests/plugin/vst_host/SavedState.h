/*
 * Builds a state chunk in the byte layout the plug-in's effSetChunk accepts, for loading chosen
 * settings into a test instance. The layout is four marker bytes, the XML length as a 32-bit
 * little-endian count, the XML text and a closing NUL. %.9g prints enough digits for a float to
 * read back unchanged.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A state chunk as the plug-in saves it: JUCE's binary header around the
// settings' XML.
inline std::vector<char> savedState(float pitch, float timbre, float input, bool linked)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "<lumoraPitchSettings pluginVersion=\"1\" Pitch=\"%.9g\" Timbre=\"%.9g\" Input=\"%.9g\" "
                  "ParamLock=\"%d\" uiWidth=\"580\" uiHeight=\"508\" Colour=\"0\"/>",
                  static_cast<double>(pitch), static_cast<double>(timbre), static_cast<double>(input), linked ? 1 : 0);
    const std::string body(text);
    const auto size = static_cast<std::uint32_t>(body.size());
    std::vector<char> block = {'V', 'C', '2', '!'};
    // Lowest byte first: shifts 0, 8, 16 and 24 emit the length little-endian.
    for (int shift = 0; shift < 32; shift += 8)
        block.push_back(static_cast<char>((size >> shift) & 0xffu));
    block.insert(block.end(), body.begin(), body.end());
    // The NUL is not counted in the stored length.
    block.push_back('\0');
    return block;
}
