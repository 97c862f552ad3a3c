#include "PluginTestRig.h"

#include <gtest/gtest.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
using Told = std::vector<std::pair<int, float>>;

// Changes the processor makes itself, from MIDI, presets or the editor, tell
// the host of Timbre too when the link moves it; unlinked only the parameter
// set is told.
TEST(HostValueSync, TheProcessorsOwnChangesTellTheLinkedPartner)
{
    PluginTestRig rig;
    CLumoraPlugin& p = rig.plugin;
    p.setParameterNotifyingHost(0, 0.25f);
    EXPECT_EQ(rig.hostChanges, (Told{{0, 0.25f}, {1, 0.25f}}));

    rig.hostChanges.clear();
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 72, 0.8f), 0);
    p.processBlock(buffer, midi);
    EXPECT_EQ(rig.hostChanges, (Told{{0, 1.0f}, {1, 1.0f}})) << "a note an octave up";

    p.setLink(false);
    rig.hostChanges.clear();
    p.setParameterNotifyingHost(0, 0.5f);
    EXPECT_EQ(rig.hostChanges, (Told{{0, 0.5f}}));
    EXPECT_EQ(rig.value(1), 1.0f);
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
