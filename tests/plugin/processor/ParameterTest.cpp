/*
 * Exercises CLumoraPlugin's three parameters through its index-based interface: names, display
 * texts, ranges and mappings to plain factors. It also covers the link that ties Timbre to Pitch,
 * clamping and rejection of bad values, and the change messages and host updates these raise.
 * Pitch and Timbre display (value − 0.5) × 24 semitones, so 0.75 reads 6.00, while Input displays
 * its normalized value. Every test builds a fresh PluginTestRig and reads values back through
 * getParameter.
 */
#include "PluginTestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
TEST(Parameters, NamesDefaultsAndDisplayTexts)
{
    PluginTestRig rig;
    CLumoraPlugin& p = rig.plugin;
    EXPECT_EQ(p.getNumParameters(), 3);
    const char* names[] = {"Pitch", "Timbre", "Input"};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(p.getParameterName(i), names[i]);
        EXPECT_TRUE(p.isParameterAutomatable(i));
        EXPECT_FALSE(p.isMetaParameter(i));
    }
    // Defaults: Pitch 0.5 shows 0.00 and Input 120 / 504 shows 0.24.
    EXPECT_EQ(p.getParameterText(0), "0.00");
    EXPECT_EQ(p.getParameterText(2), "0.24");
    struct Case
    {
        int index;
        float value;
        const char* text;
    } const texts[] = {
        {0, 0.0f, "-12.00"}, {0, 0.5f, "0.00"}, {1, 1.0f, "12.00"}, {0, std::nextafter(0.5f, 0.0f), "0.00"},
        {1, 0.49999997f, "0.00"}, {0, 0.49975f, "-0.01"}, {2, -0.0f, "0.00"},
        {0, 0.75f, "6.00"},  {1, 0.25f, "-6.00"}, {2, 1.0f, "1.00"}, {2, 0.2380952f, "0.24"}, {0, 0.5208333f, "0.50"},
    };
    // The value just below 0.5 gives a tiny negative shift that still prints 0.00 with no sign.
    // 0.49975 gives −0.006 semitones and rounds to -0.01, and 0.5208333 gives 0.0208333 × 24 =
    // 0.50.
    for (const Case& c : texts)
        EXPECT_EQ(p.getParameterTextForValue(c.index, c.value), c.text) << c.index << " " << c.value;

    // Each row holds the default, minimum and maximum display values: ±12 semitones for Pitch and
    // Timbre, 0..1 for Input.
    const float ranges[3][3] = {{0.0f, -12.0f, 12.0f}, {0.0f, -12.0f, 12.0f}, {0.2380952f, 0.0f, 1.0f}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(p.getParameterDefaultDisplayValue(i), ranges[i][0], 1e-6f);
        EXPECT_EQ(p.getParameterMinDisplayValue(i), ranges[i][1]);
        EXPECT_EQ(p.getParameterMaxDisplayValue(i), ranges[i][2]);
    }
    EXPECT_EQ(p.getNumPrograms(), 1);
    EXPECT_EQ(p.getProgramName(0), "Default");
}

TEST(Parameters, PlainValuesFollowTheMappings)
{
    PluginTestRig rig;
    CLumoraPlugin& p = rig.plugin;
    p.setLink(false);
    p.setParameter(0, 0.75f);
    EXPECT_EQ(rig.value(0), 0.75f);
    // Pitch maps to a frequency factor of 2^(2v − 1): 0.75 gives 2^0.5 = √2, 0 gives 0.5 and 1
    // gives 2.
    EXPECT_FLOAT_EQ(p.parameterToPlain(0, 0.75f), std::sqrt(2.0f));
    // Timbre at 0.5 makes the formant factor follow the pitch factor.
    EXPECT_FLOAT_EQ(p.parameterToPlain(1, 0.5f), std::sqrt(2.0f));
    // Input maps linearly to 8 + 504 × v: 0 gives 8, 1 gives 512 and 120 / 504 gives 128.
    EXPECT_FLOAT_EQ(p.parameterToPlain(2, 0.0f), 8.0f);
    EXPECT_FLOAT_EQ(p.parameterToPlain(2, 1.0f), 512.0f);
    EXPECT_FLOAT_EQ(p.parameterToPlain(2, 120.0f / 504.0f), 128.0f);
    // An out-of-range 7 is read as 1, which gives the top factor 2.
    EXPECT_FLOAT_EQ(p.parameterToPlain(0, 7.0f), 2.0f);
    p.setParameter(0, 0.0f);
    p.setParameter(1, 1.0f);
    // With Pitch at 0 (factor 0.5) and Timbre at 1, the formant factor is 0.25.
    EXPECT_FLOAT_EQ(p.parameterToPlain(1, 1.0f), 0.25f);
}

TEST(Parameters, LinkKeepsTimbreTiedToPitch)
{
    PluginTestRig rig;
    CLumoraPlugin& p = rig.plugin;
    p.setLink(false);
    p.setParameter(0, 0.4f);
    p.setParameter(1, 0.7f);
    // Linking stores Timbre minus Pitch, 0.7 − 0.4 = 0.3, as the offset; unlinking resets it to 0.
    ASSERT_TRUE(p.setLink(true));
    EXPECT_NEAR(p.linkOffset, 0.3f, 1e-6f);
    p.setLink(false);
    EXPECT_EQ(p.linkOffset, 0.0f);

    p.setParameter(0, 0.5f);
    p.setParameter(1, 0.75f);
    p.setLink(true);
    // With an offset of 0.25, Pitch stops at 0.75 so that Timbre does not pass 1.0.
    p.setParameter(0, 0.9f);
    EXPECT_FLOAT_EQ(rig.value(0), 0.75f);
    EXPECT_FLOAT_EQ(rig.value(1), 1.0f);
    p.setParameter(1, 0.3f);
    EXPECT_FLOAT_EQ(rig.value(1), 1.0f) << "without a highlight Pitch leads";

    // Once Timbre is highlighted it leads: 0.8 moves Pitch to 0.8 − 0.25 = 0.55.
    p.setControlHighlight(1, true, 3);
    p.setParameter(1, 0.8f);
    EXPECT_NEAR(rig.value(0), 0.55f, 1e-6f);
    EXPECT_FLOAT_EQ(rig.value(1), 0.8f);
}

TEST(Parameters, UnlinkedValuesAreClampedAndBadValuesIgnored)
{
    PluginTestRig rig;
    CLumoraPlugin& p = rig.plugin;
    p.setLink(false);
    // Out-of-range values clamp into 0..1.
    p.setParameter(0, 1.7f);
    EXPECT_EQ(rig.value(0), 1.0f);
    p.setParameter(1, -0.2f);
    EXPECT_EQ(rig.value(1), 0.0f);
    // NaN and infinity leave Pitch at 1.0.
    p.setParameter(0, std::nanf(""));
    p.setParameter(0, INFINITY);
    EXPECT_EQ(rig.value(0), 1.0f);
    // Indices outside 0..2 are ignored, and reading one returns 0.
    p.setParameter(3, 0.1f);
    p.setParameter(-1, 0.1f);
    EXPECT_EQ(p.getParameter(3), 0.0f);
}

// A value a host sets at or past the lower end is held as +0, so that no
// state saves "-0" and no host reads a negative zero back.
TEST(Parameters, NoNegativeZeroIsHeld)
{
    const struct
    {
        bool linked;
        int index;
        float value;
    } cases[] = {{true, 0, -1.0f}, {false, 0, -1.0f}, {true, 1, -1.0f}, {false, 1, -0.0f}, {false, 2, -0.0f}, {false, 2, -3.0f}};
    for (const auto& c : cases)
    {
        PluginTestRig rig;
        rig.plugin.setLink(c.linked);
        // Setting 0.3 first makes the next value a real change. All three values are then checked,
        // because a linked set also moves its partner.
        rig.plugin.setParameter(c.index, 0.3f);
        rig.plugin.setParameter(c.index, c.value);
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(std::signbit(rig.value(i))) << c.index << " set to " << c.value << (c.linked ? " linked" : "");
        juce::MemoryBlock saved;
        rig.plugin.getStateInformation(saved);
        // The state text holds values as quoted attributes, so a negative zero would appear as
        // "-0".
        EXPECT_FALSE(saved.toString().contains("\"-0\"")) << saved.toString();
    }
}

// The link is saved with the state but is no parameter: a switch of it, and
// only a switch, asks the host to read the plug-in again.
TEST(Parameters, LinkSwitchAsksTheHostToReadTheStateAgain)
{
    PluginTestRig rig;
    const struct
    {
        bool on;
        int updates;
    } steps[] = {{false, 1}, {false, 0}, {true, 1}, {true, 0}};
    // The rig starts linked, so the first switch off and the later switch on each raise one
    // update, and a repeat raises none.
    for (const auto& s : steps)
    {
        rig.stateUpdates = 0;
        rig.plugin.setLink(s.on);
        EXPECT_EQ(rig.stateUpdates, s.updates) << s.on;
    }
}

TEST(Parameters, InputIsClampedAndSurvivesARoundTrip)
{
    const struct
    {
        float set;
        float stored;
    } cases[] = {{-1.0f, 0.0f}, {2.0f, 1.0f}, {1e30f, 1.0f}, {std::nanf(""), 0.2380952f}, {0.5f, 0.5f}};
    // NaN leaves Input at its default 0.2380952, and the other values clamp into 0..1. Whatever is
    // held must print in at most 8 characters and come back unchanged from a saved state.
    for (const auto& c : cases)
    {
        PluginTestRig rig;
        rig.plugin.setParameter(2, c.set);
        EXPECT_NEAR(rig.value(2), c.stored, 1e-7f) << c.set;
        EXPECT_EQ(rig.plugin.getParameterText(2).length() <= 8, true) << c.set;
        juce::MemoryBlock block;
        rig.plugin.getStateInformation(block);
        PluginTestRig restored;
        restored.plugin.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        EXPECT_EQ(restored.value(2), rig.value(2)) << c.set;
    }
}

// VST hosts give a display text 8 characters; any float a host asks about
// shows as the value the parameter would hold.
TEST(Parameters, DisplayTextsOfAnyFloatFitEightCharacters)
{
    PluginTestRig rig;
    const float values[] = {std::nanf(""), INFINITY, -INFINITY, 1e32f, -1e32f, std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min(), -0.0f, -1.0f, 2.0f};
    // Indices −1 and 3 lie outside the parameters and must still give short text.
    for (int index = -1; index <= 3; ++index)
        for (const float value : values)
            EXPECT_LE(rig.plugin.getParameterTextForValue(index, value).getNumBytesAsUTF8(), 8u) << index << " " << value;
    const struct
    {
        int index;
        float value;
        const char* text;
    } texts[] = {{2, 1e32f, "1.00"}, {2, -1e32f, "0.00"}, {0, 1e30f, "12.00"}, {1, -INFINITY, "-12.00"}, {2, std::nanf(""), "0.00"}};
    // Out-of-range values show their clamped text; NaN on Input shows 0.00.
    for (const auto& t : texts)
        EXPECT_EQ(rig.plugin.getParameterTextForValue(t.index, t.value), t.text) << t.index << " " << t.value;
}

TEST(Parameters, ChangeMessagesAndHighlights)
{
    PluginTestRig rig;
    CLumoraPlugin& p = rig.plugin;
    // A new Input value queues one change message, which deliverChangeMessages then dispatches.
    p.setParameter(2, 0.3f);
    EXPECT_EQ(rig.deliverChangeMessages(), 1);
    p.setParameter(2, 0.3f);
    EXPECT_EQ(rig.deliverChangeMessages(), 0) << "an equal value sends nothing";
    p.midiActivity = true;
    p.setParameter(2, 0.3f);
    EXPECT_EQ(rig.deliverChangeMessages(), 1) << "unless MIDI is active";

    int colour = 0;
    // Setting a highlight also queues one message.
    p.setControlHighlight(0, true, 5);
    EXPECT_TRUE(p.getControlHighlight(0, &colour));
    EXPECT_EQ(colour, 5);
    EXPECT_EQ(rig.deliverChangeMessages(), 1);
    // An index past the parameters is ignored and sends nothing.
    p.setControlHighlight(5, true, 2);
    EXPECT_EQ(rig.deliverChangeMessages(), 0);
    // An unhighlighted index returns false and writes −1 as its colour.
    EXPECT_FALSE(p.getControlHighlight(3, &colour));
    EXPECT_EQ(colour, -1);
    p.setControlHighlight(0, false, 0);
    EXPECT_FALSE(p.getControlHighlight(0, &colour));
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
