/*
 * Tests how the processor is bound to the RTAS host interface: the effect types described per
 * channel count, what starting a process adds, how control values and normalised parameter values
 * convert both ways, the value and name texts, defaults, highlights and the control found under a
 * point of the editor. Each test builds an RtasRig, which makes a process for one effect type and
 * starts it once. Its helpers read texts into 32-char buffers that are filled with "untouched"
 * first, so a call that writes nothing shows up in the result.
 */
#include "editor/CAboutPage.h"
#include "platform/rtas/CPluginControl_OnOff.h"
#include "plugin/CLumoraPlugin.h"
#include "plugin/LumoraIdentity.h"
#include "plugin/rtas/JucePlugInProcess.h"
#include "plugin/rtas/JucePluginControlContinuous.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
using Control = JucePlugInProcess::JucePluginControlContinuous;

// The two ends of the host's 32-bit control value range; the four control numbers below put bypass
// first and then the three parameters.
constexpr RtasLong kBottom = std::numeric_limits<RtasLong>::min();
constexpr RtasLong kTop = std::numeric_limits<RtasLong>::max();
constexpr RtasLong kBypass = 1;
constexpr RtasLong kPitch = 2;
constexpr RtasLong kTimbre = 3;
constexpr RtasLong kInput = 4;
// The input parameter's default as a normalised value; the tests expect it to show as "0.24".
constexpr float kInputDefault = 120.0f / 504.0f;

// Puts x in the high 16 bits and y in the low 16. The mask keeps a negative y from spilling into
// x: (66, 245) packs to 4325621, and a y of -245 becomes 65291.
RtasLong packedPoint(int x, int y)
{
    return static_cast<RtasLong>((static_cast<std::uint32_t>(x) << 16) | (static_cast<std::uint32_t>(y) & 0xFFFFu));
}

// A process of a stereo effect type, started by the host.
struct RtasRig
{
    // The type is an index into describeRtasEffectTypes, and at() throws if it is out of range.
    // The default 1 is the two-channel type, since each type has one more channel than its index.
    explicit RtasRig(std::size_t type = 1) : process(describeRtasEffectTypes().at(type)) { process.Init(); }

    // The reference form of dynamic_cast throws std::bad_cast if the process holds any other
    // processor.
    CLumoraPlugin& plugin() const { return dynamic_cast<CLumoraPlugin&>(process.processor()); }

    // Throws, so that a control number with no control fails the test instead of dereferencing a
    // null pointer.
    CPluginControl& control(RtasLong number) const
    {
        if (CPluginControl* const c = process.GetControl(number))
            return *c;
        throw std::out_of_range("no control " + std::to_string(number));
    }

    // maxLength goes to the control as the buffer length the host gives, so a zero length must
    // leave "untouched" in place.
    std::string valueText(RtasLong number, RtasLong value, int maxLength = 32) const
    {
        char text[32] = "untouched";
        control(number).GetValueString(text, maxLength, value);
        return text;
    }

    std::string name(RtasLong number, int maxLength = 32) const
    {
        char text[32] = "untouched";
        control(number).GetNameOfLength(text, maxLength, 0);
        return text;
    }

    // Looks only at processor parameter indices 0 to 2; the colour that is read back is not used.
    bool anyParameterHighlighted() const
    {
        int colour = 0;
        for (int index = 0; index < 3; ++index)
            if (plugin().getControlHighlight(index, &colour))
                return true;
        return false;
    }

    // The -7 start value reveals a call that does not write the number. Each lookup must also
    // return 0.
    RtasLong controlAt(int x, int y)
    {
        RtasLong number = -7;
        EXPECT_EQ(process.rtasGetControlIndexAtPoint(packedPoint(x, y), &number), 0);
        return number;
    }

    // Declared before the process, so JUCE is initialised before the process is built and shut
    // down only after it is destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    JucePlugInProcess process;
};

// Eight types for one to eight channels, each with the same number of inputs and outputs and the
// same identity.
TEST(RtasEffectTypes, OnePerChannelCountWithTheIdentity)
{
    const std::vector<RtasEffectType> types = describeRtasEffectTypes();
    ASSERT_EQ(types.size(), 8u);
    for (std::size_t i = 0; i < types.size(); ++i)
    {
        const RtasEffectType& t = types[i];
        EXPECT_EQ(t.typeId, 0x6A636161u + i) << i; // 'jcaa' + i
        EXPECT_EQ(t.inputChannels, static_cast<int>(i) + 1);
        EXPECT_EQ(t.outputChannels, t.inputChannels);
        EXPECT_EQ(t.name, LumoraIdentity::kName);
        EXPECT_EQ(t.manufacturerName, LumoraIdentity::kManufacturer);
        EXPECT_EQ(t.version, LumoraIdentity::kVersionCode);
        EXPECT_EQ(t.manufacturerId, LumoraIdentity::kManufacturerCode);
        EXPECT_EQ(t.productId, LumoraIdentity::kPluginCode);
        EXPECT_EQ(t.category, 4u);
    }
}

// Type index 5 has six channels. After the second Init, GetNumControls must still be 4: bypass
// plus three parameters.
TEST(RtasProcessInit, ConfiguresTheProcessorAndAddsBypassParametersAndMidiOnce)
{
    RtasRig rig(5);
    EXPECT_EQ(rig.plugin().getTotalNumInputChannels(), 6);
    EXPECT_EQ(rig.plugin().getTotalNumOutputChannels(), 6);
    EXPECT_EQ(rig.plugin().getPlayHead(), &rig.process);

    rig.process.Init();
    ASSERT_EQ(rig.process.GetNumControls(), 4) << "a second start adds nothing";
    EXPECT_EQ(rig.process.GetMasterBypassControlIndex(), kBypass);

    const auto* const node = rig.process.midiNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetName(), LumoraIdentity::kName);
    EXPECT_EQ(node->GetCapacity(), 8192);
    EXPECT_EQ(node->GetChannelMask(), 0xFFFF);
    EXPECT_TRUE(node->IsEnabled());
}

// The name list runs from longest to shortest, split by newlines. GetNameOfLength picks the
// longest entry that fits with its terminator: length 9 gives the 8-char "MastrByp", and length 4
// gives "Byp".
TEST(RtasProcessInit, MasterBypassIsAnOnOffControlWithItsNameList)
{
    RtasRig rig;
    auto* const bypass = dynamic_cast<CPluginControl_OnOff*>(&rig.control(kBypass));
    ASSERT_NE(bypass, nullptr);
    EXPECT_EQ(static_cast<std::uint32_t>(bypass->GetID()), 0x62797061u); // 'bypa'
    EXPECT_EQ(bypass->GetNameList(), "Master Bypass\nMastrByp\nMByp\nByp");
    EXPECT_EQ(bypass->GetDefaultValue(), 0);
    EXPECT_TRUE(bypass->IsAutomatable());
    EXPECT_EQ(rig.name(kBypass), "Master Bypass");
    EXPECT_EQ(rig.name(kBypass, 9), "MastrByp");
    EXPECT_EQ(rig.name(kBypass, 4), "Byp");
}

// Each parameter control's ID is one less than its control number. Its range is in display units,
// with pitch and timbre spanning -12 to 12. The calls at the end check that a zero length leaves
// the buffer untouched and that a null buffer is survived.
TEST(RtasControls, RangesNamesAndFlagsComeFromTheProcessor)
{
    RtasRig rig;
    const struct
    {
        RtasLong number;
        const char* name;
        double minimum;
        double maximum;
    } expected[] = {{kPitch, "Pitch", -12.0, 12.0}, {kTimbre, "Timbre", -12.0, 12.0}, {kInput, "Input", 0.0, 1.0}};
    for (const auto& e : expected)
    {
        auto* const c = dynamic_cast<Control*>(&rig.control(e.number));
        ASSERT_NE(c, nullptr) << e.name;
        EXPECT_EQ(c->GetID(), e.number - 1) << e.name;
        EXPECT_EQ(rig.name(e.number), e.name);
        EXPECT_EQ(c->GetContinuousMinimum(), e.minimum) << e.name;
        EXPECT_EQ(c->GetContinuousMaximum(), e.maximum) << e.name;
        EXPECT_EQ(c->GetConstructionName(), "");
        EXPECT_EQ(c->GetConstructionDefault(), 0.0);
        EXPECT_EQ(c->GetConstructionFlags(), (std::array<RtasLong, 3>{1, 0, 0}));
        EXPECT_TRUE(c->IsAutomatable()) << e.name;
        EXPECT_EQ(c->GetNumSteps(), -1);
        EXPECT_TRUE(c->IsKeyValid(kBottom));
        EXPECT_EQ(c->GetOrientation(), 0);
        EXPECT_EQ(c->GetTaper(), 0);
        EXPECT_EQ(c->GetSensitivity(), 1);
    }
    EXPECT_EQ(rig.name(kTimbre, 4), "Tim");
    EXPECT_EQ(rig.name(kTimbre, 0), "untouched");
    rig.control(kTimbre).GetNameOfLength(nullptr, 16, 0);
}

TEST(RtasControls, ValueFormSpansThe32BitRangeAndRoundsHalvesToEven)
{
    const struct
    {
        double normalised;
        RtasLong value;
    } encodings[] = {{0.0, kBottom}, {1.0, kTop}, {0.5, 0}, {0.75, 1073741823}, {0.25, -1073741824},
                     {-0.5, kBottom}, {1.5, kTop}, {std::nan(""), kBottom}};
    for (const auto& e : encodings)
        EXPECT_EQ(Control::toControlValue(e.normalised), e.value) << e.normalised;

    EXPECT_EQ(Control::toNormalised(kBottom), 0.0f);
    EXPECT_EQ(Control::toNormalised(kTop), 1.0f);
    EXPECT_EQ(Control::toNormalised(0), 0.5f);
    for (const float v : {0.0f, 0.001f, 0.1f, 0.2380952f, 1.0f / 3.0f, 0.5f, 0.9f, 0.999f, 1.0f})
        EXPECT_FLOAT_EQ(Control::toNormalised(Control::toControlValue(v)), v) << v;

    RtasRig rig;
    CPluginControl& pitch = rig.control(kPitch);
    // The library's real-value conversions take the normalised value, not display units.
    EXPECT_EQ(pitch.ConvertRealToControlValue(0.5), 0);
    EXPECT_EQ(pitch.ConvertRealToControlValue(1.0), kTop);
    EXPECT_EQ(pitch.ConvertControlValueToReal(kTop), 1.0);
    EXPECT_EQ(pitch.ConvertControlValueToReal(kBottom), 0.0);
}

// Values are shown in display units. Timbre at 0.75 of -12..12 is 6.00. A length of 4 cuts
// "-12.00" down to "-12" plus its terminator.
TEST(RtasControls, ValueTextsAreTheProcessorsDisplayTexts)
{
    RtasRig rig;
    const struct
    {
        RtasLong number;
        RtasLong value;
        const char* text;
    } texts[] = {{kPitch, kBottom, "-12.00"},
                 {kPitch, 0, "0.00"},
                 {kPitch, kTop, "12.00"},
                 {kTimbre, Control::toControlValue(0.75), "6.00"},
                 {kTimbre, Control::toControlValue(0.25), "-6.00"},
                 {kInput, Control::toControlValue(kInputDefault), "0.24"},
                 {kInput, kTop, "1.00"},
                 {kInput, kBottom, "0.00"}};
    for (const auto& t : texts)
        EXPECT_EQ(rig.valueText(t.number, t.value), t.text) << t.number << " " << t.value;

    EXPECT_EQ(rig.valueText(kPitch, kBottom, 4), "-12");
    EXPECT_EQ(rig.valueText(kPitch, kBottom, 0), "untouched");
    rig.control(kPitch).GetValueString(nullptr, 16, kBottom);
}

TEST(RtasControls, DefaultsAndStartingValuesAreTheProcessors)
{
    RtasRig rig;
    // The default in display units sits at its place in the display range:
    // 0 semitones is the middle of -12..12, not the bottom.
    EXPECT_EQ(rig.control(kPitch).GetDefaultValue(), 0);
    EXPECT_EQ(rig.control(kTimbre).GetDefaultValue(), 0);
    EXPECT_EQ(rig.control(kInput).GetDefaultValue(), Control::toControlValue(kInputDefault));
    EXPECT_EQ(rig.valueText(kPitch, rig.control(kPitch).GetDefaultValue()), "0.00");
    EXPECT_EQ(rig.valueText(kInput, rig.control(kInput).GetDefaultValue()), "0.24");

    // The host's SetDefaultValue is ignored, because the default comes only from the processor.
    rig.control(kPitch).SetDefaultValue(kTop);
    EXPECT_EQ(rig.control(kPitch).GetDefaultValue(), 0) << "the processor's default stays";

    EXPECT_EQ(rig.control(kPitch).GetValue(), 0);
    EXPECT_EQ(rig.control(kTimbre).GetValue(), 0);
    EXPECT_EQ(rig.control(kInput).GetValue(), Control::toControlValue(kInputDefault));
}

// Typed text is read in display units and clamped to the range, so "99" gives the top and "-3"
// gives the bottom. Text that does not parse, and a null pointer, both give 0, which is the middle
// value.
TEST(RtasControls, TypedTextsReadInDisplayUnits)
{
    RtasRig rig;
    const struct
    {
        RtasLong number;
        const char* text;
        RtasLong value;
    } readings[] = {{kPitch, "6.00", Control::toControlValue(0.75)},
                    {kPitch, "-12", kBottom},
                    {kPitch, "0", 0},
                    {kPitch, "99", kTop},
                    {kPitch, "abc", 0},
                    {kPitch, nullptr, 0},
                    {kTimbre, "-6.00", Control::toControlValue(0.25)},
                    {kInput, "0.24", Control::toControlValue(0.24f)},
                    {kInput, "-3", kBottom}};
    for (const auto& r : readings)
        EXPECT_EQ(rig.control(r.number).ConvertStringToValue(r.text), r.value) << (r.text ? r.text : "null");

    // What the host shows reads back to the value it shows.
    for (const RtasLong number : {kPitch, kTimbre, kInput})
        for (const float v : {0.0f, 0.125f, 0.5f, 0.8f, 1.0f})
        {
            const RtasLong value = Control::toControlValue(v);
            const std::string shown = rig.valueText(number, value);
            EXPECT_EQ(rig.valueText(number, rig.control(number).ConvertStringToValue(shown.c_str())), shown);
        }
}

TEST(RtasControls, ValuesMoveBetweenHostAndProcessorBothWays)
{
    RtasRig rig;
    // The link is off, so the later checks expect each parameter to move on its own.
    rig.plugin().setLink(false);
    rig.process.SetControlValue(kTimbre, Control::toControlValue(0.75));
    EXPECT_FLOAT_EQ(rig.plugin().getParameter(1), 0.75f);
    EXPECT_EQ(rig.plugin().getParameterText(1), "6.00");

    rig.plugin().setParameterNotifyingHost(2, 0.5f);
    EXPECT_EQ(rig.control(kInput).GetValue(), 0);
    rig.plugin().setParameterNotifyingHost(0, 0.0f);
    EXPECT_EQ(rig.control(kPitch).GetValue(), kBottom);

    // Bypass is not a processor parameter; switching it must leave all three parameter values as
    // they were. Control number 9 has no control, and the call must simply return.
    rig.process.SetControlValue(kBypass, 1);
    EXPECT_EQ(rig.control(kBypass).GetValue(), 1);
    EXPECT_EQ(rig.plugin().getParameter(0), 0.0f);
    EXPECT_FLOAT_EQ(rig.plugin().getParameter(1), 0.75f);
    EXPECT_EQ(rig.plugin().getParameter(2), 0.5f);
    rig.process.SetControlValue(9, 0);

    // The processor's change callback, as it reaches the process, must update the host control
    // without one heap allocation.
    AllocationCounter counter;
    rig.process.audioProcessorParameterChanged(&rig.plugin(), 1, 0.25f);
    EXPECT_EQ(counter.total(), 0);
    EXPECT_EQ(rig.control(kTimbre).GetValue(), Control::toControlValue(0.25));
}

// A highlight sent to a parameter control reaches processor index number minus 2, along with its
// colour. A zero or negative flag clears it.
TEST(RtasHighlight, ParameterControlsReachTheProcessor)
{
    RtasRig rig;
    int colour = 0;
    EXPECT_EQ(rig.process.rtasSetControlHighlight(kTimbre, 1, 5), 0);
    EXPECT_TRUE(rig.plugin().getControlHighlight(1, &colour));
    EXPECT_EQ(colour, 5);
    EXPECT_FALSE(rig.plugin().getControlHighlight(0, &colour));

    EXPECT_EQ(rig.process.rtasSetControlHighlight(kTimbre, 0, 5), 0);
    EXPECT_FALSE(rig.plugin().getControlHighlight(1, &colour));
    EXPECT_EQ(rig.process.rtasSetControlHighlight(kInput, -1, 2), 0);
    EXPECT_FALSE(rig.plugin().getControlHighlight(2, &colour)) << "only a positive flag highlights";

    EXPECT_EQ(rig.process.rtasSetControlHighlight(kPitch, 1, 3), 0);
    EXPECT_TRUE(rig.plugin().getControlHighlight(0, &colour));
    EXPECT_EQ(colour, 3);
}

// Bypass keeps its highlight in the library control and never in the processor. Any number that is
// not a parameter control returns 0 and highlights nothing.
TEST(RtasHighlight, BypassIsHighlightedByTheLibraryAndOtherNumbersChangeNothing)
{
    RtasRig rig;
    EXPECT_EQ(rig.process.rtasSetControlHighlight(kBypass, 1, 7), 0);
    EXPECT_TRUE(rig.control(kBypass).IsHighlighted());
    EXPECT_EQ(rig.control(kBypass).GetHighlightColour(), 7);
    EXPECT_FALSE(rig.anyParameterHighlighted());
    EXPECT_EQ(rig.process.rtasSetControlHighlight(kBypass, 0, 7), 0);
    EXPECT_FALSE(rig.control(kBypass).IsHighlighted());

    for (const RtasLong number : {RtasLong{0}, RtasLong{-1}, RtasLong{5}, RtasLong{100}, kTop, kBottom})
    {
        EXPECT_EQ(rig.process.rtasSetControlHighlight(number, 1, 4), 0) << number;
        EXPECT_FALSE(rig.anyParameterHighlighted()) << number;
        EXPECT_FALSE(rig.control(kBypass).IsHighlighted()) << number;
        for (const RtasLong c : {kPitch, kTimbre, kInput})
            EXPECT_FALSE(rig.control(c).IsHighlighted()) << number;
    }
}

// With no editor open, every point gives 0, and a null out pointer is accepted. openEditor returns
// the same editor when called a second time.
TEST(RtasControlAtPoint, IsTheParameterUnderThePointOfTheOpenEditor)
{
    RtasRig rig;
    EXPECT_EQ(rig.controlAt(66, 245), 0) << "no editor";
    EXPECT_EQ(rig.process.rtasGetControlIndexAtPoint(packedPoint(66, 245), nullptr), 0);

    juce::AudioProcessorEditor* const editor = rig.process.openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(rig.plugin().getActiveEditor(), editor);
    EXPECT_EQ(rig.process.openEditor(), editor);
    editor->setBounds(0, 0, 580, 508);
    editor->setVisible(true);
    EXPECT_EQ(rig.controlAt(66, 245), 0) << "the about page covers the window when it opens";

    // Hides the about page so that the controls under it can be found.
    for (auto* child : editor->getChildren())
        if (dynamic_cast<CAboutPage*>(child) != nullptr)
            child->setVisible(false);
    const struct
    {
        const char* what;
        int x;
        int y;
        RtasLong control;
    } points[] = {{"pitch slider", 66, 245, kPitch}, {"pitch box", 30, 467, kPitch}, {"timbre slider", 290, 24, kTimbre},
                  {"timbre box", 520, 24, kTimbre},  {"input menu", 535, 62, kInput}, {"pad", 290, 245, 0},
                  {"preset menu", 535, 429, 0},      {"left of the window", -66, 245, 0}, {"above the window", 66, -245, 0},
                  {"outside", 700, 700, 0}};
    for (const auto& p : points)
        EXPECT_EQ(rig.controlAt(p.x, p.y), p.control) << p.what;

    rig.process.closeEditor();
    EXPECT_EQ(rig.plugin().getActiveEditor(), nullptr);
    EXPECT_EQ(rig.controlAt(66, 245), 0) << "editor closed";
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
