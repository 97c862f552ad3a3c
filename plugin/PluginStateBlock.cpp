/*
 * Writes the saved settings as one XML element behind an 8-byte header, and checks a host's block
 * before it is parsed. toText builds the element text, and writeTo places the magic word and byte
 * count ahead of it and a zero byte after it. isWellFormed rereads that header, bounds the count
 * by the block size and rejects non-printable or non-ASCII text. It then lets TextScanner walk an
 * optional declaration, exactly one childless element and trailing white space. readNumber turns
 * one saved attribute value back into a finite float.
 */
#include "plugin/PluginStateBlock.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr juce::uint32 kBinaryXmlMagic = 0x21324356;

juce::String formatValue(float value)
{
    char digits[32];
    // Precision 9 in general format gives enough significant digits to round-trip any float, and
    // to_chars ignores the host locale. For example, 1.0f is written as "1" and 0.999f as
    // "0.999000013".
    const auto result = std::to_chars(digits, digits + sizeof digits, static_cast<double>(value), std::chars_format::general, 9);
    // The length comes from the end pointer because to_chars writes no terminating zero.
    return juce::String(digits, static_cast<size_t>(result.ptr - digits));
}

juce::String attribute(const char* name, const juce::String& value)
{
    // The value is inserted without escaping; toText passes only formatted numbers and the strings
    // "1" and "0".
    return juce::String(" ") + name + "=\"" + value + "\"";
}

// Reads the text of a block front to back, one construct at a time; every
// step either consumes what it expects or leaves the position alone.
class TextScanner
{
public:
    TextScanner(const char* text, size_t length) : m_position(text), m_end(text + length) {}

    bool atEnd() const { return m_position == m_end; }

    void skipSpace()
    {
        while (!atEnd() && isSpace(*m_position))
            ++m_position;
    }

    bool skipLiteral(const char* literal)
    {
        const size_t length = std::strlen(literal);
        // The remaining length is checked first, so memcmp never reads past m_end.
        if (static_cast<size_t>(m_end - m_position) < length || std::memcmp(m_position, literal, length) != 0)
            return false;
        m_position += length;
        return true;
    }

    // Everything up to and including the end marker of the declaration.
    bool skipDeclaration()
    {
        if (!skipLiteral("<?xml"))
            return false;
        for (; !atEnd(); ++m_position)
        {
            // A '<' or '>' before "?>" makes the declaration malformed, so it cannot swallow the
            // element that follows.
            if (*m_position == '<' || *m_position == '>')
                return false;
            if (skipLiteral("?>"))
                return true;
        }
        return false;
    }

    bool readName(const char*& start, size_t& length)
    {
        start = m_position;
        // A name must begin with a letter, '_' or ':'; digits, '-' and '.' are accepted only after
        // the first character.
        if (atEnd() || !isNameStart(*m_position))
            return false;
        while (!atEnd() && (isNameStart(*m_position) || std::isdigit(static_cast<unsigned char>(*m_position)) ||
                            *m_position == '-' || *m_position == '.'))
            ++m_position;
        length = static_cast<size_t>(m_position - start);
        return true;
    }

    // name = "value" with either quote; no markup or entity inside the value.
    bool skipAttribute()
    {
        const char* name;
        size_t length;
        if (!readName(name, length))
            return false;
        skipSpace();
        if (!skipLiteral("="))
            return false;
        skipSpace();
        if (atEnd() || (*m_position != '"' && *m_position != '\''))
            return false;
        // The opening quote is remembered, so a value may contain the other kind of quote, as in
        // a='say "hi"'.
        const char quote = *m_position++;
        while (!atEnd() && *m_position != quote)
        {
            // Rejecting '<' and '&' means no markup or entity reference can occur inside a value.
            if (*m_position == '<' || *m_position == '&')
                return false;
            ++m_position;
        }
        return skipLiteral(quote == '"' ? "\"" : "'");
    }

    // <name attributes/> or <name attributes></name>.
    bool skipChildlessElement()
    {
        const char* name;
        size_t length;
        if (!skipLiteral("<") || !readName(name, length))
            return false;
        for (;;)
        {
            const char* const beforeSpace = m_position;
            skipSpace();
            if (skipLiteral("/>"))
                return true;
            // skipClosingTag accepts only white space before "</", so an element with text or
            // children is rejected.
            if (skipLiteral(">"))
                return skipClosingTag(name, length);
            // If no white space was skipped, another attribute would be glued to the name or to
            // the previous value. For example, <a b="1"c="2"/> fails here on c.
            if (m_position == beforeSpace || !skipAttribute())
                return false;
        }
    }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':'; }

    bool skipClosingTag(const char* name, size_t length)
    {
        skipSpace();
        const char* closing;
        size_t closingLength;
        if (!skipLiteral("</") || !readName(closing, closingLength))
            return false;
        skipSpace();
        // The closing name must match the opening one byte for byte. Space is allowed before the
        // final '>' but not between "</" and the name.
        return closingLength == length && std::memcmp(closing, name, length) == 0 && skipLiteral(">");
    }

    const char* m_position;
    const char* const m_end;
};

bool isPrintableText(const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        // Only tab, CR, LF and bytes 0x20 to 0x7e pass, so any byte of a multi-byte UTF-8
        // character rejects the block.
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c > 0x7e)
            return false;
    }
    return true;
}
} // namespace

juce::String PluginStateBlock::toText() const
{
    // The attribute set and order are fixed: pluginVersion is always "1" and ParamLock is written
    // as "1" or "0".
    return juce::String("<") + kTagName + attribute("pluginVersion", "1") + attribute("Pitch", formatValue(pitch)) +
           attribute("Timbre", formatValue(timbre)) + attribute("Input", formatValue(input)) +
           attribute("ParamLock", linked ? "1" : "0") + attribute("uiWidth", juce::String(uiWidth)) +
           attribute("uiHeight", juce::String(uiHeight)) + attribute("Colour", juce::String(colour)) + "/>";
}

void PluginStateBlock::writeTo(juce::MemoryBlock& destination) const
{
    const juce::String text = toText();
    const size_t bytes = text.getNumBytesAsUTF8();
    // The size adds 8 header bytes and the trailing zero byte. Passing true makes setSize
    // zero-fill the block.
    destination.setSize(bytes + 9, true);
    auto* out = static_cast<char*>(destination.getData());
    // Both header words are stored little-endian on any host.
    const juce::uint32 header[2] = {juce::ByteOrder::swapIfBigEndian(kBinaryXmlMagic),
                                    juce::ByteOrder::swapIfBigEndian(static_cast<juce::uint32>(bytes))};
    std::memcpy(out, header, sizeof header);
    // The size argument bytes + 1 lets copyToUTF8 place the zero byte in the block's last byte.
    text.copyToUTF8(out + 8, bytes + 1);
}

bool PluginStateBlock::isWellFormed(const void* data, int sizeInBytes)
{
    // Nine bytes is the minimum: the 8-byte header plus the zero byte.
    if (data == nullptr || sizeInBytes < 9)
        return false;
    const auto* bytes = static_cast<const char*>(data);
    juce::uint32 header[2];
    // The header is copied out because the host's data may not be aligned for uint32 reads.
    std::memcpy(header, bytes, sizeof header);
    const juce::uint32 length = juce::ByteOrder::swapIfBigEndian(header[1]);
    // The size check is done first, so bytes[8 + length] is always inside the block; a 20-byte
    // block allows a count of up to 11, with the zero byte at index 19. Any bytes after the zero
    // byte are not examined.
    if (juce::ByteOrder::swapIfBigEndian(header[0]) != kBinaryXmlMagic || length == 0 ||
        length > static_cast<juce::uint32>(sizeInBytes - 9) || bytes[8 + length] != '\0')
        return false;
    const char* const text = bytes + 8;
    if (!isPrintableText(text, length))
        return false;
    TextScanner scanner(text, length);
    scanner.skipSpace();
    // If the text does not start with "<?xml", skipLiteral moves nothing and the scan goes
    // straight to the element.
    if (scanner.skipDeclaration())
        scanner.skipSpace();
    if (!scanner.skipChildlessElement())
        return false;
    scanner.skipSpace();
    // Only white space may follow the element.
    return scanner.atEnd();
}

bool PluginStateBlock::readNumber(const juce::String& text, float& value)
{
    const juce::String trimmed = text.trim();
    const char* const start = trimmed.toRawUTF8();
    const char* const end = start + trimmed.getNumBytesAsUTF8();
    double number = 0.0;
    // Leading white space was trimmed, because from_chars accepts none, nor a leading '+'.
    const auto result = std::from_chars(start, end, number);
    // The negated comparison also rejects NaN, since every comparison with NaN is false.
    // Infinities and values too large for a float fail it as well, so "inf" and "nan" are refused.
    if (result.ec != std::errc() || result.ptr != end || !(std::fabs(number) <= std::numeric_limits<float>::max()))
        return false;
    value = static_cast<float>(number);
    return true;
}
