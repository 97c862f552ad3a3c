#include "plugin/PluginStateBlock.h"

#include <charconv>

namespace
{
constexpr juce::uint32 kBinaryXmlMagic = 0x21324356;

juce::String formatValue(float value)
{
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, static_cast<double>(value), std::chars_format::general, 9);
    return juce::String(digits, static_cast<size_t>(result.ptr - digits));
}

juce::String attribute(const char* name, const juce::String& value)
{
    return juce::String(" ") + name + "=\"" + value + "\"";
}
} // namespace

juce::String PluginStateBlock::toText() const
{
    return juce::String("<") + kTagName + attribute("pluginVersion", "1") + attribute("Pitch", formatValue(pitch)) +
           attribute("Timbre", formatValue(timbre)) + attribute("Input", formatValue(input)) +
           attribute("ParamLock", linked ? "1" : "0") + attribute("uiWidth", juce::String(uiWidth)) +
           attribute("uiHeight", juce::String(uiHeight)) + attribute("Colour", juce::String(colour)) + "/>";
}

void PluginStateBlock::writeTo(juce::MemoryBlock& destination) const
{
    const juce::String text = toText();
    const size_t bytes = text.getNumBytesAsUTF8();
    destination.setSize(bytes + 9, true);
    auto* out = static_cast<char*>(destination.getData());
    const juce::uint32 header[2] = {juce::ByteOrder::swapIfBigEndian(kBinaryXmlMagic),
                                    juce::ByteOrder::swapIfBigEndian(static_cast<juce::uint32>(bytes))};
    std::memcpy(out, header, sizeof header);
    text.copyToUTF8(out + 8, bytes + 1);
}
