/*
 * Checks the AAX binding around the Lumora processor. describeAaxEffect must report eight channel
 * configurations and four parameters. The GUI's highlight call must reach the processor only after
 * effect parameters are bound, and only for numeric parameter indices. Chunks must carry state
 * from one instance to another, and a suspended processor's render must leave its input untouched.
 * Each test builds an AaxRig, whose JuceAAX_Processor owns the CLumoraPlugin that processor()
 * returns.
 */
#include "plugin/aax/AaxEffectDescription.h"
#include "plugin/CLumoraPlugin.h"
#include "plugin/LumoraIdentity.h"
#include "plugin/aax/JuceAAX_GUI.h"
#include "plugin/aax/JuceAAX_Processor.h"

#include <gtest/gtest.h>

#include <vector>

// Silences deprecation warnings for the calls below on GCC-like compilers; the matching end macro
// closes the file.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
// juce is declared before owner, so the JUCE runtime is set up before the processor is built and
// torn down after it.
struct AaxRig
{
    // A reference dynamic_cast throws std::bad_cast if the wrapped processor is not a
    // CLumoraPlugin.
    CLumoraPlugin& plugin() { return dynamic_cast<CLumoraPlugin&>(owner.processor()); }

    juce::ScopedJuceInitialiser_GUI juce;
    JuceAAX_Processor owner;
};

TEST(AaxBinding, DescribesEightConfigurationsAndTheParameters)
{
    AaxRig rig;
    const AaxEffectDescription d = describeAaxEffect(rig.owner.processor());
    EXPECT_EQ(d.effectName, LumoraIdentity::kName);
    EXPECT_EQ(d.manufacturerName, LumoraIdentity::kManufacturer);
    EXPECT_EQ(d.packageVersion, LumoraIdentity::kVersionCode);
    EXPECT_EQ(d.category, 4u);
    ASSERT_EQ(d.components.size(), 8u);
    // Component i has i + 1 inputs and as many outputs, and its id is the base plus i: the first
    // is mono, the last has eight channels.
    for (std::size_t i = 0; i < 8; ++i)
    {
        const AaxComponentDescription& c = d.components[i];
        EXPECT_EQ(c.nativePlugInId, 0x6A636161u + i);
        EXPECT_EQ(c.inputChannels, static_cast<int>(i) + 1);
        EXPECT_EQ(c.outputChannels, c.inputChannels);
        EXPECT_EQ(c.manufacturerId, LumoraIdentity::kManufacturerCode);
        EXPECT_EQ(c.productId, LumoraIdentity::kPluginCode);
        EXPECT_TRUE(c.canBypass);
        EXPECT_EQ(c.bypassPortBytes, 4);
        EXPECT_EQ(c.privateDataBytes, 8);
        EXPECT_EQ(c.midiNodeName, LumoraIdentity::kName);
        EXPECT_EQ(c.midiChannelMask, 0xFFFFu);
    }
    // The three processor parameters by index string come first, then the bypass the binding adds;
    // all are normalized to 0..1.
    const std::vector<std::pair<std::string, std::string>> parameters = {
        {"0", "Pitch"}, {"1", "Timbre"}, {"2", "Input"}, {"MasterBypassID", "Master Bypass"}};
    ASSERT_EQ(d.parameters.size(), parameters.size());
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        EXPECT_EQ(d.parameters[i].identifier, parameters[i].first);
        EXPECT_EQ(d.parameters[i].name, parameters[i].second);
        EXPECT_EQ(d.parameters[i].minimum, 0.0f);
        EXPECT_EQ(d.parameters[i].maximum, 1.0f);
    }
    // Input's default is 120 / 504, about 0.238, which maps to a plain 128 in the Parameters
    // tests.
    EXPECT_FLOAT_EQ(d.parameters[2].defaultValue, 120.0f / 504.0f);
}

TEST(AaxBinding, HighlightReachesTheProcessorOnlyForParameterIndices)
{
    AaxRig rig;
    JuceAAX_GUI gui;
    // Before setEffectParameters the GUI has no processor to forward to, yet it still reports
    // success.
    EXPECT_EQ(gui.SetControlHighlightInfo("1", 1, 4), AAX_SUCCESS) << "no effect parameters yet";
    int colour = 0;
    EXPECT_FALSE(rig.plugin().getControlHighlight(1, &colour));

    gui.setEffectParameters(&rig.owner);
    EXPECT_EQ(gui.SetControlHighlightInfo("1", 1, 4), AAX_SUCCESS);
    EXPECT_TRUE(rig.plugin().getControlHighlight(1, &colour));
    EXPECT_EQ(colour, 4);
    // A highlight flag of 0 clears the highlight set just before.
    EXPECT_EQ(gui.SetControlHighlightInfo("1", 0, 4), AAX_SUCCESS);
    EXPECT_FALSE(rig.plugin().getControlHighlight(1, &colour));

    // None of these is a whole in-range parameter index: the bypass id, empty, negative, trailing
    // text, and a number past any int. Each is accepted but reaches none of indices 0..2.
    for (const char* identifier : {"7", "MasterBypassID", "", "-1", "1x", "99999999999999999999"})
    {
        EXPECT_EQ(gui.SetControlHighlightInfo(identifier, 1, 2), AAX_SUCCESS) << identifier;
        for (int index = 0; index < 3; ++index)
            EXPECT_FALSE(rig.plugin().getControlHighlight(index, &colour)) << identifier;
    }
    EXPECT_EQ(gui.SetControlHighlightInfo(nullptr, 1, 2), AAX_SUCCESS);
}

TEST(AaxBinding, ChunksRoundTrip)
{
    AaxRig source;
    // The link is switched off so Pitch moves alone, and the restored linked flag differs from the
    // default.
    source.plugin().setLink(false);
    source.plugin().setParameterNotifyingHost(0, 0.25f);
    AaxRig target;
    target.owner.setChunk(source.owner.getChunk());
    EXPECT_EQ(target.plugin().getParameter(0), 0.25f);
    EXPECT_FALSE(target.plugin().linked);
}

TEST(AaxBinding, ASuspendedProcessorPassesTheInputThrough)
{
    AaxRig rig;
    // At 8000 Hz prepare suspends the processor, as in the low-rate processing test.
    rig.owner.prepare(8000.0, 2, 256);
    ASSERT_TRUE(rig.plugin().isSuspended());
    std::vector<float> left(256), right(256);
    for (int i = 0; i < 256; ++i)
    {
        left[static_cast<std::size_t>(i)] = 0.001f * static_cast<float>(i);
        right[static_cast<std::size_t>(i)] = -0.002f * static_cast<float>(i);
    }
    const std::vector<float> leftIn = left, rightIn = right;
    float* channels[2] = {left.data(), right.data()};
    juce::MidiBuffer midi;
    rig.owner.render(channels, 2, 256, midi);
    EXPECT_EQ(left, leftIn);
    EXPECT_EQ(right, rightIn);
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
