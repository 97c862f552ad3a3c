/*
 * Tests how CLumoraPlugin saves and restores its state and applies factory presets. A state block
 * is a 4-byte magic, a 4-byte text length, and the XML text with its terminating zero. blockOf
 * builds such blocks, and settingsOf with expectSettings compares every stored field. Out-of-range
 * values are clamped or dropped field by field, while a block with any flaw in its form changes
 * nothing. Presets set Pitch and, depending on the link, Timbre, and tell the host only of values
 * that move.
 */
#include "PluginTestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
// The exact text a fresh instance saves: linked defaults, a 580 × 508 window and colour scheme 0,
// with Input written as 0.238095239.
const char* const kDefaultText = "<lumoraPitchSettings pluginVersion=\"1\" Pitch=\"0.5\" Timbre=\"0.5\" Input=\"0.238095239\" "
                                 "ParamLock=\"1\" uiWidth=\"580\" uiHeight=\"508\" Colour=\"0\"/>";

// Writes the magic and the UTF-8 byte count in native byte order, then the text plus its
// terminating zero, so a block is 9 bytes longer than its text.
juce::MemoryBlock blockOf(const juce::String& text, juce::uint32 magic = 0x21324356)
{
    juce::MemoryBlock block;
    const auto bytes = static_cast<juce::uint32>(text.getNumBytesAsUTF8());
    block.append(&magic, 4);
    block.append(&bytes, 4);
    block.append(text.toRawUTF8(), bytes + 1);
    return block;
}

// A single snapshot of every field the state holds.
struct Settings
{
    float pitch, timbre, input;
    bool linked;
    int width, height, colour;
};

Settings settingsOf(CLumoraPlugin& p)
{
    return {p.getParameter(0), p.getParameter(1), p.getParameter(2), p.linked, p.uiWidth, p.uiHeight, p.colourScheme};
}

void expectSettings(const Settings& actual, const Settings& expected, const char* what)
{
    EXPECT_FLOAT_EQ(actual.pitch, expected.pitch) << what;
    EXPECT_FLOAT_EQ(actual.timbre, expected.timbre) << what;
    EXPECT_FLOAT_EQ(actual.input, expected.input) << what;
    EXPECT_EQ(actual.linked, expected.linked) << what;
    EXPECT_EQ(actual.width, expected.width) << what;
    EXPECT_EQ(actual.height, expected.height) << what;
    EXPECT_EQ(actual.colour, expected.colour) << what;
}

TEST(SavedState, DefaultBlockIsExact)
{
    PluginTestRig rig;
    juce::MemoryBlock block;
    rig.plugin.getStateInformation(block);
    EXPECT_EQ(block, blockOf(kDefaultText));
    // The magic's four bytes must read as the text VC2! in memory.
    EXPECT_EQ(std::memcmp(block.getData(), "VC2!", 4), 0);
    EXPECT_EQ(block.getSize(), std::strlen(kDefaultText) + 9);
}

TEST(SavedState, EveryFieldSurvivesARoundTrip)
{
    PluginTestRig source;
    CLumoraPlugin& p = source.plugin;
    // Unlinked, so Timbre keeps its own value instead of following Pitch.
    p.setLink(false);
    p.setParameter(0, 0.123456789f);
    p.setParameter(1, 0.987654321f);
    p.setParameter(2, 0.75f);
    p.uiWidth = 700;
    p.uiHeight = 600;
    p.colourScheme = 1;
    juce::MemoryBlock block;
    p.getStateInformation(block);

    PluginTestRig target;
    target.plugin.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    expectSettings(settingsOf(target.plugin), settingsOf(p), "round trip");
}

TEST(SavedState, ALinkedStateKeepsItsTimbre)
{
    PluginTestRig target;
    target.plugin.setStateInformation(
        blockOf("<lumoraPitchSettings Pitch=\"0.4\" Timbre=\"0.7\" ParamLock=\"1\"/>").getData(), 200);
    // A linked state keeps its saved Timbre of 0.7 rather than deriving it, and the offset becomes
    // 0.7 − 0.4 = 0.3.
    EXPECT_FLOAT_EQ(target.value(0), 0.4f);
    EXPECT_FLOAT_EQ(target.value(1), 0.7f);
    EXPECT_NEAR(target.plugin.linkOffset, 0.3f, 1e-6f);

    // An unlinked state restored into a linked instance with an offset keeps its values.
    target.plugin.setStateInformation(
        blockOf("<lumoraPitchSettings Pitch=\"0.9\" Timbre=\"0.1\" ParamLock=\"0\"/>").getData(), 200);
    EXPECT_FLOAT_EQ(target.value(0), 0.9f);
    EXPECT_FLOAT_EQ(target.value(1), 0.1f);
    EXPECT_EQ(target.plugin.linkOffset, 0.0f);
}

TEST(SavedState, CorruptAndForeignBlocksChangeOnlyWhatIsValid)
{
    // A fresh instance's settings; Input 120 / 504 is the 0.2380952 default.
    const Settings defaults = {0.5f, 0.5f, 120.0f / 504.0f, true, 580, 508, 0};
    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
        Settings expected;
    };
    juce::MemoryBlock shortBlock("VC2!", 4);
    juce::MemoryBlock zeroLength = blockOf(kDefaultText);
    // Zeroes only the length field, leaving the magic and the text intact.
    std::memset(static_cast<char*>(zeroLength.getData()) + 4, 0, 4);
    // A tag in capitals still loads; with the link on and no Timbre given, Timbre follows Pitch to
    // 0.75. Non-numbers leave the defaults and out-of-range values clamp to 0..1. Colour 7 is
    // dropped, width −5 rises to 464 and height 100000 falls to 768.
    const Case cases[] = {
        {"short", shortBlock, defaults},
        {"wrong magic", blockOf(kDefaultText, 0x12345678), defaults},
        {"zero length", zeroLength, defaults},
        {"unparsable", blockOf("lumoraPitchSettings Pitch=0.1"), defaults},
        {"other tag", blockOf("<settings Pitch=\"0.1\"/>"), defaults},
        {"tag in capitals", blockOf("<LUMORAPITCHSETTINGS Pitch=\"0.75\"/>"), {0.75f, 0.75f, 120.0f / 504.0f, true, 580, 508, 0}},
        {"only pitch, unlinked", blockOf("<lumoraPitchSettings Pitch=\"0.25\" Timbre=\"0.75\" ParamLock=\"0\"/>"), {0.25f, 0.75f, 120.0f / 504.0f, false, 580, 508, 0}},
        {"NaN", blockOf("<lumoraPitchSettings Pitch=\"nan\" Timbre=\"NaN\" Input=\"inf\"/>"), defaults},
        {"huge", blockOf("<lumoraPitchSettings ParamLock=\"0\" Pitch=\"1e30\" Timbre=\"-1e30\" Input=\"7\"/>"), {1.0f, 0.0f, 1.0f, false, 580, 508, 0}},
        {"colour 7", blockOf("<lumoraPitchSettings Colour=\"7\"/>"), defaults},
        {"absurd sizes", blockOf("<lumoraPitchSettings uiWidth=\"-5\" uiHeight=\"100000\"/>"), {0.5f, 0.5f, 120.0f / 504.0f, true, 464, 768, 0}},
    };
    for (const Case& c : cases)
    {
        PluginTestRig rig;
        rig.plugin.setStateInformation(c.block.getData(), static_cast<int>(c.block.getSize()));
        expectSettings(settingsOf(rig.plugin), c.expected, c.what);
    }
    PluginTestRig rig;
    // A null pointer with size 0 changes nothing.
    rig.plugin.setStateInformation(nullptr, 0);
    expectSettings(settingsOf(rig.plugin), defaults, "null");
}

// Blocks a host may hand over damaged: any flaw applies nothing at all, and a
// value that is not a number keeps the current one.
TEST(SavedState, DamagedBlocksApplyNothing)
{
    PluginTestRig source;
    // The source differs from the target's settings below in every checked field, so any partial
    // apply would show.
    source.plugin.setParameter(0, 0.8f);
    source.plugin.setParameter(2, 0.9f);
    source.plugin.uiWidth = 640;
    source.plugin.colourScheme = 1;
    juce::MemoryBlock valid;
    source.plugin.getStateInformation(valid);
    // Skips the 8-byte header; the saved terminating zero ends the string.
    const juce::String validText(static_cast<const char*>(valid.getData()) + 8);

    std::vector<std::pair<juce::String, juce::MemoryBlock>> cases;
    // Every truncation of the whole block, header included, from empty to one byte short.
    for (size_t size = 0; size < valid.getSize(); ++size)
        cases.push_back({"block cut to " + juce::String(size), juce::MemoryBlock(valid.getData(), size)});
    // Every prefix of the text, rewrapped in a correct header so that only the text is damaged.
    for (int length = 0; length < validText.length(); ++length)
        cases.push_back({"text cut to " + juce::String(length), blockOf(validText.substring(0, length))});
    // 5000 levels of nested elements inside the settings tag.
    juce::String nested = "<lumoraPitchSettings Pitch=\"0.8\">";
    for (int depth = 0; depth < 5000; ++depth)
        nested << "<a>";
    for (int depth = 0; depth < 5000; ++depth)
        nested << "</a>";
    nested << "</lumoraPitchSettings>";
    cases.push_back({"5000 nested elements", blockOf(nested)});
    // Each text has one flaw: broken UTF-8, a child element, a second root, a mismatched end tag,
    // or a DOCTYPE or comment before the root. Others carry an out-of-range character reference, a
    // control byte, attributes without a space between them, or values that are not plain numbers.
    const char* const texts[] = {
        "<lumoraPitchSettings Pitch=\"0.3\xc3",
        "<lumoraPitchSettings Pitch=\"0.3\xc3\"/>",
        "<lumoraPitchSettings Pitch=\"0.8\" Timbre=\"0.8\xe2\x82\"/>",
        "<lumoraPitchSettings Pitch=\"0.8\"><child/></lumoraPitchSettings>",
        "<lumoraPitchSettings Pitch=\"0.8\"/><lumoraPitchSettings Pitch=\"0.9\"/>",
        "<lumoraPitchSettings Pitch=\"0.8\"></other>",
        "<!DOCTYPE x><lumoraPitchSettings Pitch=\"0.8\"/>",
        "<!-- --><lumoraPitchSettings Pitch=\"0.8\"/>",
        "<lumoraPitchSettings Pitch=\"0.8\" Timbre=\"&#1234567890;\"/>",
        "<lumoraPitchSettings Pitch=\"0.8\"\x01/>",
        "<lumoraPitchSettings Pitch=\"0.8\"Timbre=\"0.8\"/>",
        "<lumoraPitchSettings Pitch=\"abc\"/>",
        "<lumoraPitchSettings Pitch=\"\"/>",
        "<lumoraPitchSettings Pitch=\"0.8x\" Input=\"0x1\"/>",
        "<lumoraPitchSettings uiWidth=\"wide\" uiHeight=\"1e999\" Colour=\"dark\"/>",
    };
    for (const char* text : texts)
    {
        juce::MemoryBlock block;
        // Unlike blockOf, the byte count comes from strlen, so the raw bytes, invalid UTF-8
        // included, go in as written without passing through juce::String.
        const auto bytes = static_cast<juce::uint32>(std::strlen(text));
        const juce::uint32 magic = 0x21324356;
        block.append(&magic, 4);
        block.append(&bytes, 4);
        block.append(text, bytes + 1);
        cases.push_back({text, block});
    }

    PluginTestRig rig;
    CLumoraPlugin& p = rig.plugin;
    p.setLink(false);
    p.setParameter(0, 0.3f);
    p.setParameter(1, 0.6f);
    p.setParameter(2, 0.1f);
    p.uiHeight = 700;
    const Settings before = settingsOf(p);
    // One instance takes every case in turn, so a change by any block would also fail every later
    // comparison.
    for (const auto& c : cases)
    {
        p.setStateInformation(c.second.getData(), static_cast<int>(c.second.getSize()));
        expectSettings(settingsOf(p), before, c.first.toRawUTF8());
    }
    // The undamaged block must then apply in full, matching the source.
    p.setStateInformation(valid.getData(), static_cast<int>(valid.getSize()));
    expectSettings(settingsOf(p), settingsOf(source.plugin), "the whole block");
}

// JUCE's own writer puts a declaration and line breaks around the element;
// states saved that way still load.
TEST(SavedState, BlocksFromJucesWriterLoad)
{
    juce::XmlElement element("lumoraPitchSettings");
    element.setAttribute("Pitch", 0.25);
    element.setAttribute("ParamLock", 0);
    element.setAttribute("Colour", 1);
    juce::MemoryBlock block;
    // copyXmlToBinary produces the same header layout, with JUCE's declaration and formatting in
    // the text.
    juce::AudioProcessor::copyXmlToBinary(element, block);
    ASSERT_TRUE(juce::String(static_cast<const char*>(block.getData()) + 8).startsWith("<?xml"));
    PluginTestRig rig;
    rig.plugin.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    // Unlinked, so the missing Timbre keeps its default 0.5 rather than following Pitch.
    expectSettings(settingsOf(rig.plugin), {0.25f, 0.5f, 120.0f / 504.0f, false, 580, 508, 1}, "JUCE's writer");
    // Single quotes, spaces before > and an explicit end tag are accepted too.
    const juce::MemoryBlock closed = blockOf("<lumoraPitchSettings Pitch='0.75' ParamLock='0' ></lumoraPitchSettings >");
    rig.plugin.setStateInformation(closed.getData(), static_cast<int>(closed.getSize()));
    EXPECT_EQ(rig.value(0), 0.75f);
}

TEST(FactoryPresets, NamesAndValues)
{
    PluginTestRig rig;
    CLumoraPlugin& p = rig.plugin;
    // Rows 0..14 exist, and names out of range are empty.
    EXPECT_EQ(p.getNumPresets(), 15);
    EXPECT_EQ(p.getPresetName(0), "No Program");
    EXPECT_EQ(p.getPresetName(4), "24    --> 23.98 fps");
    EXPECT_EQ(p.getPresetName(13), "44.1  --> 48 kHz");
    EXPECT_EQ(p.getPresetName(15), "");
    EXPECT_EQ(p.getPresetName(-1), "");

    // The plain Pitch factor each row must reach.
    const float factors[15] = {1.0f, 0.999f, 0.95904f, 0.8f, 1.001001f, 0.96f, 0.8008008f, 1.0427094f,
                               1.0416666f, 0.8341675f, 1.25f, 1.24875f, 1.1988f, 0.91875f, 1.0884354f};
    // When linked, Timbre lands on Pitch in every row.
    for (int row = 0; row < 15; ++row)
    {
        p.applyPreset(row);
        EXPECT_NEAR(p.parameterToPlain(0, rig.value(0)), factors[row], 2e-6f) << row;
        EXPECT_EQ(rig.value(1), rig.value(0)) << "linked, Timbre follows Pitch, row " << row;
    }
    p.applyPreset(13);
    // Row 13's factor 0.91875 gives Pitch = (log2 0.91875 + 1) / 2 ≈ 0.43887, inverting 2^(2v −
    // 1).
    EXPECT_NEAR(rig.value(0), 0.4388721f, 1e-7f);
    EXPECT_NEAR(rig.value(1), 0.4388721f, 1e-7f);
    rig.hostChanges.clear();
    // Out-of-range rows change nothing and tell the host nothing.
    p.applyPreset(15);
    p.applyPreset(-1);
    EXPECT_TRUE(rig.hostChanges.empty());
    p.applyPreset(0);
    EXPECT_FLOAT_EQ(rig.value(0), 0.5f);
    EXPECT_FALSE(rig.hostChanges.empty()) << "presets are recorded by the host";

    p.setLink(false);
    for (int row = 0; row < 15; ++row)
    {
        // When unlinked, Pitch takes the row's value while Timbre stays 0.5, so the formant factor
        // equals the row factor.
        p.applyPreset(row);
        EXPECT_NEAR(rig.value(1), 0.5f, 1e-6f) << "unlinked, Timbre 0.5 keeps the formants, row " << row;
        EXPECT_NEAR(p.parameterToPlain(1, rig.value(1)), factors[row], 2e-6f) << row;
    }
    p.applyPreset(13);
    EXPECT_NEAR(rig.value(0), 0.4388721f, 1e-7f);
}

// A preset tells the host of each value it changes, once, and of nothing
// else, and leaves the values it announces.
TEST(FactoryPresets, HostHearsOnlyOfTheValuesThatChange)
{
    // Row 13's Pitch value, as in the preset names test.
    const float row13 = 0.43887213f;
    const struct
    {
        const char* what;
        bool linked;
        float pitch;
        float timbre;
        int row;
        std::vector<int> told;
    } cases[] = {
        {"unlinked, Timbre already keeps the formants", false, 0.5f, 0.5f, 13, {0}},
        {"unlinked, both move", false, 0.5f, 0.8f, 13, {0, 1}},
        {"unlinked, nothing moves", false, row13, 0.5f, 13, {}},
        {"linked at a distance, both move", true, 0.25f, 0.6f, 0, {0, 1}},
        {"linked at a distance, Pitch already there", true, 0.5f, 0.75f, 0, {1}},
        {"linked on Pitch, nothing moves", true, 0.5f, 0.5f, 0, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PluginTestRig rig;
        CLumoraPlugin& p = rig.plugin;
        p.setLink(false);
        p.setParameterNotifyingHost(0, c.pitch);
        p.setParameterNotifyingHost(1, c.timbre);
        p.setLink(c.linked);
        float pitch = 0.0f;
        float timbre = 0.0f;
        // presetValues gives the pair the row will leave under the current link state, and the
        // values after applyPreset must match it exactly.
        ASSERT_TRUE(p.presetValues(c.row, pitch, timbre));
        rig.hostChanges.clear();
        p.applyPreset(c.row);
        std::vector<int> told;
        for (const auto& change : rig.hostChanges)
            told.push_back(change.first);
        // Host changes come in index order, Pitch before Timbre, and only for values that differ
        // from before.
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(rig.value(0), pitch);
        EXPECT_EQ(rig.value(1), timbre);
    }
    float pitch = 0.0f;
    float timbre = 0.0f;
    PluginTestRig rig;
    // An out-of-range row yields false.
    EXPECT_FALSE(rig.plugin.presetValues(15, pitch, timbre));
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
