#include "tests/editor/window/EditorWindowRig.h"

#include "editor/InputRangeTable.h"
#include "editor/CBalloon.h"
#include "editor/FactorText.h"
#include "editor/CvnlLookAndFeel2.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
using Log = std::vector<std::string>;

bool contains(const Log& log, const std::string& entry)
{
    return std::find(log.begin(), log.end(), entry) != log.end();
}

bool mentions(const Log& log, int index)
{
    return std::any_of(log.begin(), log.end(), [index](const std::string& e) { return e.back() - '0' == index; });
}

// Pitch and Timbre set with the link off, then linked at their distance.
void setLinkedPair(CLumoraPlugin& plugin, float pitch, float timbre)
{
    plugin.setLink(false);
    plugin.setParameter(0, pitch);
    plugin.setParameter(1, timbre);
    plugin.setLink(true);
}

// Pixel of a value along the editor's sliders at the default size: the travel
// starts 12 px in and spans the length less 24. A pixel is 1/384 of the timbre
// range and 1/379 of the pitch range.
float timbreSliderX(float value)
{
    return 12.0f + value * 384.0f;
}
float pitchSliderY(float value)
{
    return 12.0f + (1.0f - value) * 379.0f;
}
constexpr float kPixelStep = 1.0f / 379.0f;
const juce::ModifierKeys kAlt(juce::ModifierKeys::altModifier);

TEST(EditorWindowBehaviour, UnlinkedSliderDragIsOneHostGesture)
{
    EditorWindowRig rig;
    rig.plugin.setLink(false);
    rig.open();
    rig.takeHostLog();

    MouseGesture drag(rig.timbreSlider());
    drag.press(timbreSliderX(0.25f), 12.0f);
    EXPECT_NEAR(rig.plugin.getParameter(1), 0.25f, 1e-5f);
    drag.drag(timbreSliderX(0.75f), 12.0f);
    drag.release(timbreSliderX(0.75f), 12.0f);

    const Log log = rig.takeHostLog();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), "begin 1");
    EXPECT_EQ(log.back(), "end 1");
    EXPECT_TRUE(contains(log, "set 1"));
    EXPECT_FALSE(mentions(log, 0));
    EXPECT_NEAR(rig.plugin.getParameter(1), 0.75f, 1e-5f);
    EXPECT_FLOAT_EQ(rig.plugin.getParameter(0), 0.5f);
    EXPECT_EQ(rig.timbreBox().getText(), " +6.00");
    EXPECT_EQ(rig.pitchBox().getText(), " +0.00");
}

TEST(EditorWindowBehaviour, LinkedSliderDragKeepsTheOffsetInsideTheRange)
{
    const struct
    {
        float pitch;
        float timbre;
        bool dragPitch;
        float target;
        float expectedPitch;
        float expectedTimbre;
    } cases[] = {
        {0.5f, 0.75f, true, 0.9f, 0.75f, 1.0f},
        {0.5f, 0.75f, false, 0.1f, 0.0f, 0.25f},
        {0.75f, 0.5f, false, 0.9f, 1.0f, 0.75f},
        {0.5f, 0.75f, true, 0.25f, 0.25f, 0.5f},
    };
    for (const auto& c : cases)
    {
        EditorWindowRig rig;
        setLinkedPair(rig.plugin, c.pitch, c.timbre);
        rig.open();
        rig.takeHostLog();

        if (c.dragPitch)
        {
            MouseGesture drag(rig.pitchSlider());
            drag.press(12.0f, pitchSliderY(c.target));
            drag.release(12.0f, pitchSliderY(c.target));
        }
        else
        {
            MouseGesture drag(rig.timbreSlider());
            drag.press(timbreSliderX(c.target), 12.0f);
            drag.release(timbreSliderX(c.target), 12.0f);
        }
        const std::string what = (c.dragPitch ? "pitch to " : "timbre to ") + std::to_string(c.target);
        const float pitch = rig.plugin.getParameter(0);
        const float timbre = rig.plugin.getParameter(1);
        EXPECT_NEAR(pitch, c.expectedPitch, kPixelStep) << what;
        EXPECT_NEAR(timbre - pitch, c.timbre - c.pitch, 1e-6f) << what;
        EXPECT_NEAR(rig.pitchSlider().getValue(), pitch, 1e-6) << what;
        EXPECT_NEAR(rig.timbreSlider().getValue(), timbre, 1e-6) << what;

        // Both parameters move, so the host hears both gestures open and close.
        const Log log = rig.takeHostLog();
        for (const char* entry : {"begin 0", "begin 1", "set 0", "set 1", "end 0", "end 1"})
            EXPECT_TRUE(contains(log, entry)) << what << ": " << entry;

        // Each box shows its own side.
        juce::String pitchText;
        juce::String timbreText;
        formatFactorText(pitch, pitchText, 1);
        formatFactorText(timbre, timbreText, 1);
        EXPECT_EQ(rig.pitchBox().getText(), pitchText) << what;
        EXPECT_EQ(rig.timbreBox().getText(), timbreText) << what;
    }
}

TEST(EditorWindowBehaviour, PadDragOpensBothGesturesAndMovesBothParameters)
{
    EditorWindowRig rig;
    rig.plugin.setLink(false);
    rig.open();
    rig.takeHostLog();
    auto& handle = dynamic_cast<CBalloon&>(rig.handle());
    const auto deliver = [&] {
        handle.dispatchPendingMessages();
        rig.pad().dispatchPendingMessages();
        rig.pitchSlider().handleUpdateNowIfNeeded();
        rig.timbreSlider().handleUpdateNowIfNeeded();
    };

    MouseGesture drag(handle);
    drag.press(10.0f, 10.0f);
    deliver();
    // The press may also send the values of the handle's pixel.
    const Log pressed = rig.takeHostLog();
    ASSERT_GE(pressed.size(), 2u);
    EXPECT_EQ(Log(pressed.begin(), pressed.begin() + 2), (Log{"begin 0", "begin 1"}));
    EXPECT_FALSE(contains(pressed, "end 0"));

    drag.drag(50.0f, -30.0f);
    deliver();
    float x = 0.0f;
    float y = 0.0f;
    rig.pad().getPosition(x, y);
    EXPECT_GT(x, 0.55f);
    EXPECT_LT(y, 0.45f);
    EXPECT_NEAR(rig.plugin.getParameter(0), 1.0f - y, 1e-5f);
    EXPECT_NEAR(rig.plugin.getParameter(1), x, 1e-5f);
    const Log moved = rig.takeHostLog();
    EXPECT_TRUE(contains(moved, "set 0"));
    EXPECT_TRUE(contains(moved, "set 1"));

    drag.release(50.0f, -30.0f);
    deliver();
    EXPECT_EQ(rig.takeHostLog(), (Log{"end 0", "end 1"}));
}

TEST(EditorWindowBehaviour, LinkedPadClickTakesPitchAndTimbreFollows)
{
    EditorWindowRig rig;
    setLinkedPair(rig.plugin, 0.5f, 0.75f);
    rig.open();
    rig.takeHostLog();
    // A click on the pad moves the handle there and reports no drag state.
    MouseGesture click(rig.pad());
    click.press(204.0f, 250.0f);
    float x = 0.0f;
    float y = 0.0f;
    rig.pad().getPosition(x, y);
    rig.pad().dispatchPendingMessages();
    rig.pitchSlider().handleUpdateNowIfNeeded();
    rig.timbreSlider().handleUpdateNowIfNeeded();

    EXPECT_NEAR(rig.plugin.getParameter(0), 1.0f - y, 1e-5f);
    EXPECT_NEAR(rig.plugin.getParameter(1), 1.0f - y + 0.25f, 1e-5f);
    // No drag, but an edit of both: one gesture each around their values.
    EXPECT_EQ(rig.takeHostLog(), (Log{"begin 0", "begin 1", "set 0", "set 1", "end 0", "end 1"}));
}

// Every edit reaches the host inside one gesture per parameter it changes,
// each value told once, the partner included while linked: the host's touch
// automation records it. The pad takes Pitch (and, unlinked, Timbre) from
// the pixel clicked; linked, Timbre sits 0.25 above Pitch.
TEST(EditorWindowBehaviour, EveryEditIsOneGesturePerParameterItChanges)
{
    const Log linkedPitchFirst = {"begin 0", "begin 1", "set 0", "set 1", "end 0", "end 1"};
    const Log linkedTimbreFirst = {"begin 1", "begin 0", "set 0", "set 1", "end 1", "end 0"};
    const struct
    {
        const char* edit;
        bool linked;
        std::function<void(EditorWindowRig&)> make;
        Log heard;
        float pitch;
    } cases[] = {
        {"click on the pad off the handle", true,
         [](EditorWindowRig& rig) { MouseGesture(rig.pad()).click(114.0f, 256.0f); }, linkedPitchFirst, 0.364764f},
        {"click on the pad off the handle", false,
         [](EditorWindowRig& rig) { MouseGesture(rig.pad()).click(114.0f, 256.0f); },
         {"begin 0", "set 0", "end 0", "begin 1", "set 1", "end 1"}, 0.364764f},
        {"-5 typed into the pitch box", true,
         [](EditorWindowRig& rig) { rig.pitchBox().setText("-5", juce::sendNotificationSync); }, linkedPitchFirst,
         0.2916667f},
        {"-5 typed into the pitch box", false,
         [](EditorWindowRig& rig) { rig.pitchBox().setText("-5", juce::sendNotificationSync); },
         {"begin 0", "set 0", "end 0"}, 0.2916667f},
        {"+9 typed into the timbre box", true,
         [](EditorWindowRig& rig) { rig.timbreBox().setText("+9", juce::sendNotificationSync); }, linkedTimbreFirst,
         0.625f},
        {"Alt-click on the pitch slider", true,
         [](EditorWindowRig& rig) { MouseGesture(rig.pitchSlider()).click(12.0f, 300.0f, kAlt); },
         linkedPitchFirst, 0.5f},
        {"Alt-click on the pitch slider", false,
         [](EditorWindowRig& rig) { MouseGesture(rig.pitchSlider()).click(12.0f, 300.0f, kAlt); },
         {"begin 0", "set 0", "end 0"}, 0.5f},
        {"drag of the pitch slider", true,
         [](EditorWindowRig& rig) {
             MouseGesture drag(rig.pitchSlider());
             drag.press(12.0f, pitchSliderY(0.3f));
             drag.drag(12.0f, pitchSliderY(0.35f));
             drag.release(12.0f, pitchSliderY(0.35f));
         },
         {"begin 0", "begin 1", "set 0", "set 1", "set 0", "set 1", "end 0", "end 1"}, 0.3509235f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.edit) + (c.linked ? ", linked" : ", unlinked"));
        EditorWindowRig rig;
        setLinkedPair(rig.plugin, 0.25f, 0.5f);
        rig.plugin.setLink(c.linked);
        rig.open();
        rig.takeHostLog();

        c.make(rig);
        rig.pad().dispatchPendingMessages();
        rig.pitchSlider().handleUpdateNowIfNeeded();
        rig.timbreSlider().handleUpdateNowIfNeeded();

        EXPECT_EQ(rig.takeHostLog(), c.heard);
        EXPECT_NEAR(rig.plugin.getParameter(0), c.pitch, 1e-6f);
        if (c.linked)
        {
            EXPECT_NEAR(rig.plugin.getParameter(1) - rig.plugin.getParameter(0), 0.25f, 1e-6f);
        }
    }
}

// The input menu's clicks that carry no choice (the one that opens it, and a
// menu closed without one) are no edit of Input, whatever the menu selects; a
// chosen range is one gesture (the raw host's editor suite chooses one).
TEST(EditorWindowBehaviour, InputMenuWithoutAChoiceIsNoEdit)
{
    EditorWindowRig rig;
    rig.plugin.setLink(false);
    rig.open();
    rig.takeHostLog();
    rig.inputMenu().setSelectedId(7, true);
    rig.editor->buttonClicked(&rig.inputMenu());
    EXPECT_TRUE(rig.takeHostLog().empty());
    EXPECT_EQ(rig.plugin.getParameter(2), kParameterDefaults[2]);
}

// A refresh from the processor (a host automating another parameter) while a
// box is edited leaves the typed text to be committed.
TEST(EditorWindowBehaviour, RefreshLeavesABoxBeingEditedAlone)
{
    EditorWindowRig rig;
    rig.open();
    CTextBox& box = rig.timbreBox();
    box.showEditor();
    ASSERT_NE(box.getCurrentTextEditor(), nullptr);
    box.getCurrentTextEditor()->setText("3");
    rig.plugin.setParameter(2, 0.1f);
    rig.plugin.dispatchPendingMessages();
    ASSERT_TRUE(box.isBeingEdited());
    EXPECT_EQ(box.getCurrentTextEditor()->getText(), "3");

    box.hideEditor(false);
    EXPECT_EQ(rig.plugin.getParameter(1), 0.625f);
    EXPECT_EQ(box.getText(), " +3.00");
}

// The window's timer places the handle from the processor every 100 ms; a
// tick between a click on the pad and the click's change message leaves the
// handle where the click put it, and the click counts.
TEST(EditorWindowBehaviour, PadClickOutlivesATimerTickBeforeItsMessage)
{
    EditorWindowRig rig;
    rig.open();
    MouseGesture(rig.pad()).click(114.0f, 256.0f);
    rig.editor->timerCallback();
    rig.pad().dispatchPendingMessages();
    EXPECT_NEAR(rig.plugin.getParameter(0), 0.364764f, 1e-6f);
    EXPECT_EQ(rig.plugin.getParameter(1), rig.plugin.getParameter(0));

    // Once taken, the handle follows the processor again.
    rig.plugin.setParameter(0, 0.75f);
    rig.editor->timerCallback();
    float x = 0.0f;
    float y = 0.0f;
    rig.pad().getPosition(x, y);
    EXPECT_NEAR(y, 0.25f, 1.0f / 383.0f);
}

TEST(EditorWindowBehaviour, LinkSwitchLinksAtTheCurrentDistance)
{
    EditorWindowRig rig;
    rig.open();
    auto& handle = dynamic_cast<CBalloon&>(rig.handle());
    ASSERT_TRUE(rig.plugin.linked);

    rig.linkSwitch().setOn(false, true);
    rig.linkSwitch().handleUpdateNowIfNeeded();
    EXPECT_FALSE(rig.plugin.linked);
    EXPECT_FALSE(handle.isLinked());

    rig.plugin.setParameter(1, 0.8f);
    rig.linkSwitch().setOn(true, true);
    rig.linkSwitch().handleUpdateNowIfNeeded();
    EXPECT_TRUE(rig.plugin.linked);
    EXPECT_TRUE(handle.isLinked());
    EXPECT_NEAR(rig.plugin.linkOffset, 0.3f, 1e-6f);

    // Pitch now carries Timbre along at that distance.
    MouseGesture drag(rig.pitchSlider());
    drag.press(12.0f, pitchSliderY(0.6f));
    drag.release(12.0f, pitchSliderY(0.6f));
    EXPECT_NEAR(rig.plugin.getParameter(0), 0.6f, kPixelStep);
    EXPECT_NEAR(rig.plugin.getParameter(1) - rig.plugin.getParameter(0), 0.3f, 1e-6f);
}

TEST(EditorWindowBehaviour, TimerPlacesTheHandleFromPitchTimbreAndInputLevel)
{
    EditorWindowRig rig;
    rig.plugin.setLink(false);
    rig.open();
    rig.plugin.setParameter(0, 1.0f);
    rig.plugin.setParameter(1, 0.0f);
    rig.plugin.inputLevel = 0.5f;

    rig.editor->timerCallback();
    // Top left of the pad, 1.5 times the 20-px handle.
    EXPECT_EQ(rig.handle().getBounds(), juce::Rectangle<int>(-5, -5, 30, 30));
    // The timer moves only the handle; the sliders wait for the change message.
    EXPECT_NEAR(rig.pitchSlider().getValue(), 0.5, 1e-6);

    rig.plugin.inputLevel = 0.0f;
    rig.plugin.setParameter(1, 1.0f);
    rig.editor->timerCallback();
    EXPECT_EQ(rig.handle().getBounds(), juce::Rectangle<int>(388, 0, 20, 20));
}

TEST(EditorWindowBehaviour, ParameterIndexAtPointsOverEachControl)
{
    EditorWindowRig rig;
    CLumoraPluginEditor& editor = rig.open();
    const struct
    {
        const char* what;
        int x;
        int y;
        int index;
    } points[] = {
        {"pitch slider", 66, 245, 0}, {"pitch box", 30, 467, 0}, {"timbre slider", 290, 24, 1},
        {"timbre box", 520, 24, 1},   {"input menu", 535, 62, 2}, {"pad", 290, 245, -1},
        {"title", 290, 475, -1},      {"link switch", 40, 24, -1}, {"preset menu", 535, 429, -1},
        {"background", 5, 250, -1},   {"outside", 700, 700, -1},
    };
    // The about page covers everything when the window opens.
    for (const auto& p : points)
        EXPECT_EQ(editor.getParameterIndexAtPoint(p.x, p.y), -1) << p.what;

    rig.aboutPage().setVisible(false);
    for (const auto& p : points)
        EXPECT_EQ(editor.getParameterIndexAtPoint(p.x, p.y), p.index) << p.what;

    // The base answers -1 for every point.
    CvnlAudioProcessorEditor& base = editor;
    EXPECT_EQ(base.CvnlAudioProcessorEditor::getParameterIndexAtPoint(66, 245), -1);
}

TEST(EditorWindowBehaviour, SkinTogglesSwitchTheLookAndTheStoredScheme)
{
    EditorWindowRig rig;
    CLumoraPluginEditor& editor = rig.open();
    rig.skinToggle(1).setToggleState(true, juce::sendNotificationSync);
    EXPECT_NE(dynamic_cast<CvnlLookAndFeel2*>(&editor.getLookAndFeel()), nullptr);
    EXPECT_EQ(&rig.pad().getLookAndFeel(), &editor.getLookAndFeel());
    EXPECT_EQ(rig.plugin.colourScheme, 1);
    EXPECT_FALSE(rig.skinToggle(0).getToggleState());

    rig.skinToggle(0).setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(dynamic_cast<CvnlLookAndFeel2*>(&editor.getLookAndFeel()), nullptr);
    EXPECT_NE(dynamic_cast<CvnlLookAndFeel*>(&editor.getLookAndFeel()), nullptr);
    EXPECT_EQ(rig.plugin.colourScheme, 0);
    EXPECT_FALSE(rig.skinToggle(1).getToggleState());
}

TEST(EditorWindowBehaviour, ValueBoxesReadPercentAndSemitones)
{
    EditorWindowRig rig;
    rig.plugin.setLink(false);
    rig.open();
    CTextBox& box = rig.pitchBox();

    rig.pitchUnitButton().setToggleState(false, juce::sendNotificationSync);
    EXPECT_EQ(rig.pitchUnitButton().getButtonText(), "%");
    EXPECT_EQ(box.getText(), "100.00");
    EXPECT_EQ(box.getTooltip(), "enter pitch factor in percent (50% to 200%)\nclick % to switch to semi-tones");

    const struct
    {
        const char* typed;
        float pitch;
        const char* shown;
    } percent[] = {
        {"75", 0.2924813f, " 75.00"},
        {"300", 1.0f, "200.00"},
        {"0", 0.0f, " 50.00"},
        // No value: the box shows the current one again.
        {"-5", 0.0f, " 50.00"},
        {"141,42", 0.7499931f, "141.42"},
    };
    for (const auto& c : percent)
    {
        box.setText(c.typed, juce::sendNotificationSync);
        EXPECT_NEAR(rig.plugin.getParameter(0), c.pitch, 2e-6f) << c.typed;
        EXPECT_EQ(box.getText(), c.shown) << c.typed;
    }

    rig.pitchUnitButton().setToggleState(true, juce::sendNotificationSync);
    box.setText("1,5", juce::sendNotificationSync);
    EXPECT_NEAR(rig.plugin.getParameter(0), 0.5625f, 2e-6f);
    EXPECT_EQ(box.getText(), " +1.50");
    EXPECT_FLOAT_EQ(rig.plugin.getParameter(1), 0.5f);

    // An emptied box brings both texts back.
    rig.timbreBox().setText("", juce::sendNotificationSync);
    EXPECT_EQ(rig.timbreBox().getText(), " +0.00");
    EXPECT_EQ(box.getText(), " +1.50");
}

TEST(EditorWindowBehaviour, RefreshFollowsTheProcessor)
{
    EditorWindowRig rig;
    setLinkedPair(rig.plugin, 0.5f, 0.75f);
    rig.open();
    rig.plugin.setControlHighlight(1, true, 2);
    rig.plugin.setControlHighlight(2, true, 1);
    rig.plugin.setParameter(1, 0.9f);
    rig.plugin.setParameter(2, 0.05f);
    rig.plugin.uiWidth = 700;
    rig.plugin.uiHeight = 600;
    rig.plugin.midiActivity = true;
    rig.takeHostLog();
    rig.plugin.dispatchPendingMessages();
    // The pad flashed for the MIDI that arrived, which is then taken.
    EXPECT_FALSE(rig.plugin.midiActivity);

    // The highlighted Timbre leads: Pitch sits the link offset below it.
    EXPECT_NEAR(rig.pitchSlider().getValue(), 0.65, 1e-6);
    EXPECT_NEAR(rig.timbreSlider().getValue(), 0.9, 1e-6);
    EXPECT_NEAR(rig.plugin.getParameter(0), 0.65f, 1e-6f);
    EXPECT_EQ(rig.pitchBox().getText(), " +3.60");
    EXPECT_EQ(rig.timbreBox().getText(), " +9.60");
    // 0.05 is order 33.2, nearest to row 6 (30); the highlight colours the menu blue.
    EXPECT_EQ(rig.inputMenu().getSelectedId(), 7);
    EXPECT_EQ(rig.inputMenu().findColour(juce::TextButton::textColourOnId), juce::Colour(0xFF0000FF));
    EXPECT_EQ(rig.editor->getWidth(), 700);
    EXPECT_EQ(rig.editor->getHeight(), 600);
    EXPECT_TRUE(rig.takeHostLog().empty());

    rig.plugin.setControlHighlight(2, false, 0);
    rig.plugin.dispatchPendingMessages();
    EXPECT_EQ(rig.inputMenu().findColour(juce::TextButton::textColourOnId), juce::Colour(0xFF000000));
}

TEST(EditorWindowBehaviour, MenusAndTitle)
{
    EditorWindowRig rig;
    CLumoraPluginEditor& editor = rig.open();
    rig.plugin.setParameter(2, 0.0f);
    rig.takeHostLog();

    // Closing the input menu without a choice changes nothing.
    editor.buttonClicked(&rig.inputMenu());
    EXPECT_TRUE(rig.takeHostLog().empty());
    EXPECT_EQ(rig.plugin.getParameter(2), 0.0f);

    // A preset menu closed without a choice changes nothing.
    rig.takeHostLog();
    editor.buttonClicked(&rig.presetMenu());
    EXPECT_TRUE(rig.takeHostLog().empty());

    rig.aboutPage().setVisible(false);
    editor.buttonClicked(&rig.titleButton());
    EXPECT_TRUE(rig.aboutPage().isVisible());
}
} // namespace
