/*
 * Drives CSlider through MouseGesture presses, drags and releases on sliders shaped like the
 * editor's vertical pitch slider (24 x 403) and horizontal timbre slider (408 x 24), and checks
 * the values and the start, value and end events that SliderEventLog records. EditorSliderDrag
 * builds both sliders under skin 0 and attaches the log. EditorSliderDragInSkin reassigns both to
 * the parameter's skin in its constructor body, which runs after the base constructor, so its
 * tests run once per skin. Held modifiers select other behaviours: Ctrl limits movement per event,
 * Shift snaps to twenty-fourths of the range, and Alt sets the middle.
 */
#include "SliderTestRig.h"

#include <cmath>

namespace
{
// The editor's sliders under the light skin, or the dark one for the
// parameterised tests.
struct EditorSliderDrag : GuiTest
{
    // The log is attached only after setup, so it starts empty and each test sees only the events
    // it causes.
    EditorSliderDrag()
    {
        pitch.setLookAndFeel(&skins.skin(0));
        timbre.setLookAndFeel(&skins.skin(0));
        setUpLikeEditor(pitch, true);
        setUpLikeEditor(timbre, false);
        pitch.addListener(&log);
        timbre.addListener(&log);
    }

    CSlider pitch{"Pitch"};
    CSlider timbre{"Timbre"};
    SliderEventLog log;
    // Members are initialised in declaration order, so pitch and timbre exist before these
    // gestures take references to them.
    MouseGesture onPitch{pitch};
    MouseGesture onTimbre{timbre};
};

struct EditorSliderDragInSkin : EditorSliderDrag, ::testing::WithParamInterface<int>
{
    EditorSliderDragInSkin()
    {
        pitch.setLookAndFeel(&skins.skin(GetParam()));
        timbre.setLookAndFeel(&skins.skin(GetParam()));
    }
};
} // namespace

INSTANTIATE_TEST_SUITE_P(BothSkins, EditorSliderDragInSkin, ::testing::Values(0, 1));

TEST_P(EditorSliderDragInSkin, ClickMovesPitchToTheClickedPositionAtOnce)
{
    // The travel runs from 12 px below the top (1.0) to 12 px above the bottom (0.0).
    const struct
    {
        float y;
        double value;
    } cases[] = {{12.0f, 1.0}, {391.0f, 0.0}, {0.0f, 1.0}, {402.0f, 0.0}, {107.0f, 0.75}, {296.0f, 0.25}, {201.0f, 0.5}};
    // The travel is 403 - 24 = 379 px, so the tolerance is one pixel's worth of value; y 107 gives
    // (391 - 107) / 379 = 0.749, close to 0.75, and y 0 and 402 lie outside the travel and clamp
    // to 1 and 0.
    for (const auto& c : cases)
    {
        // 0.6 is set silently and matches no target, so every press is a change that logs exactly
        // one value event.
        pitch.setValue(0.6, false, false);
        onPitch.press(12.0f, c.y);
        EXPECT_NEAR(pitch.getValue(), c.value, 1.0 / 379.0) << "y " << c.y;
        EXPECT_EQ(log.events.front(), "start");
        EXPECT_EQ(log.events.size(), 2u) << "the value change arrives during the press";
        onPitch.release(12.0f, c.y);
        // take empties the log for the next case.
        EXPECT_EQ(log.take().back(), "end");
    }
}

TEST_P(EditorSliderDragInSkin, TimbreFollowsTheMouseAlongX)
{
    // The travel runs from x 12 to 396, so x 204 is its middle and x 500 is past its end, where
    // the value stays at 1.0 even with y off the slider.
    onTimbre.press(12.0f, 12.0f);
    EXPECT_NEAR(timbre.getValue(), 0.0, kEditorStep);
    onTimbre.drag(204.0f, 12.0f);
    EXPECT_NEAR(timbre.getValue(), 0.5, kEditorStep);
    onTimbre.drag(500.0f, 30.0f);
    EXPECT_NEAR(timbre.getValue(), 1.0, kEditorStep);
    onTimbre.release(500.0f, 30.0f);
    const auto events = log.take();
    // Start, value 0.5, value 1.0 and end: the press lands on the current value 0 and logs no
    // value.
    ASSERT_EQ(events.size(), 4u) << "the press at 0 changes nothing";
    EXPECT_EQ(events.front(), "start");
    EXPECT_EQ(events.back(), "end");
}

TEST_F(EditorSliderDrag, CtrlDragMovesBySpeedAndAtMostAFifthOfTheRangePerEvent)
{
    pitch.setValue(0.3, false, false);
    onPitch.press(12.0f, 200.0f, kCtrl);
    // Nine drags of one pixel each, from y 199 down to 191.
    for (float y = 199.0f; y > 190.0f; y -= 1.0f)
        onPitch.drag(12.0f, y, kCtrl);
    EXPECT_NEAR(pitch.getValue(), 0.3, kEditorStep) << "one pixel per event is below the threshold";

    onPitch.drag(12.0f, 150.0f, kCtrl);
    const double afterModerate = pitch.getValue();
    EXPECT_GT(afterModerate, 0.3) << "upwards raises a vertical slider";
    EXPECT_LT(afterModerate, 0.5);

    // A jump of 2150 px up adds only the cap of 0.2.
    onPitch.drag(12.0f, -2000.0f, kCtrl);
    EXPECT_NEAR(pitch.getValue(), afterModerate + 0.2, 2.0 * kEditorStep);

    // The same jump back down removes the same 0.2, returning to the moderate value.
    onPitch.drag(12.0f, 2000.0f, kCtrl);
    EXPECT_NEAR(pitch.getValue(), afterModerate, 2.0 * kEditorStep) << "downwards lowers it by the same amount";
    onPitch.release(12.0f, 2000.0f);
}

TEST_F(EditorSliderDrag, ShiftSnapsToSemitonesBeforeTheInterval)
{
    const struct
    {
        double attempted;
        double snapped;
    } cases[] = {{0.5, 0.5}, {0.52, 0.5}, {0.55, 13.0 / 24.0}, {12.5 / 24.0, 12.0 / 24.0}, {13.5 / 24.0, 14.0 / 24.0},
                 {-0.01, 0.0}, {1.0, 1.0}};
    // Without Shift, snapValue hands back its input exactly.
    for (const auto& c : cases)
        EXPECT_EQ(timbre.snapValue(c.attempted, false), c.attempted) << "no Shift, no snapping";

    // Shift stays set in the global modifier state until this test body ends, covering both the
    // snapValue calls and the drags below.
    const HeldKeys shift(juce::ModifierKeys::shiftModifier);
    // Snapping goes to the nearest twenty-fourth: 0.52 × 24 = 12.48 gives 12 / 24 = 0.5, and ties
    // go to the even semitone, so 12.5 gives 12 and 13.5 gives 14.
    for (const auto& c : cases)
        EXPECT_EQ(timbre.snapValue(c.attempted, true), c.snapped) << c.attempted;

    onTimbre.press(12.0f, 12.0f, kShift);
    // Steps of 7 px across the travel; every value must lie within 24 × kEditorStep semitones of a
    // whole semitone.
    for (float x = 12.0f; x <= 396.0f; x += 7.0f)
    {
        onTimbre.drag(x, 12.0f, kShift);
        const double semitones = timbre.getValue() * 24.0;
        EXPECT_NEAR(semitones, std::round(semitones), 24.0 * kEditorStep) << "x " << x;
    }
    onTimbre.release(396.0f, 12.0f, kShift);
}

TEST_F(EditorSliderDrag, AltClickSetsTheMiddleWithoutAGesture)
{
    pitch.setValue(0.2, false, false);
    onPitch.press(12.0f, 50.0f, kAlt);
    EXPECT_NEAR(pitch.getValue(), 0.5, kEditorStep);
    ASSERT_EQ(log.events.size(), 1u);
    // rfind with position 0 tests for a prefix, so the single event must be a value event.
    EXPECT_EQ(log.events[0].rfind("value", 0), 0u) << "sent synchronously, without a drag start";

    onPitch.drag(12.0f, 300.0f, kAlt);
    onPitch.drag(12.0f, 20.0f);
    EXPECT_NEAR(pitch.getValue(), 0.5, kEditorStep) << "drags after an Alt press start nothing";
    onPitch.release(12.0f, 20.0f);
    // Still the single event from the Alt press: neither the drags nor the release added any.
    EXPECT_EQ(log.take().size(), 1u);
}

TEST_F(EditorSliderDrag, AltReleaseSetsTheMiddleAndEndsTheGesture)
{
    onPitch.press(12.0f, 30.0f);
    onPitch.release(12.0f, 30.0f, kAlt);
    EXPECT_NEAR(pitch.getValue(), 0.5, kEditorStep);
    const auto events = log.take();
    // Start and a value from the press, then a value for 0.5 and end from the Alt release.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events.front(), "start");
    EXPECT_EQ(events.back(), "end");
}

TEST_F(EditorSliderDrag, DisabledSliderIgnoresTheMouse)
{
    pitch.setValue(0.2, false, false);
    const double before = pitch.getValue();
    pitch.setEnabled(false);
    onPitch.press(12.0f, 12.0f);
    onPitch.drag(12.0f, 100.0f);
    onPitch.release(12.0f, 100.0f, kAlt);
    onPitch.press(12.0f, 12.0f, kAlt);
    // None of the presses, drags or releases, with or without Alt, moves a disabled slider or logs
    // an event.
    EXPECT_EQ(pitch.getValue(), before);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(EditorSliderDrag, EmptyRangeIgnoresPressesAndKeepsTheMinimum)
{
    // With minimum equal to maximum, the value sits at the minimum, and neither mouse nor wheel
    // can change it or start a gesture.
    pitch.setRange(0.25, 0.25, 0.0);
    EXPECT_EQ(pitch.getValue(), 0.25);
    onPitch.press(12.0f, 12.0f);
    onPitch.drag(12.0f, 300.0f);
    onPitch.release(12.0f, 300.0f);
    onPitch.wheel(0.0f, 1.0f);
    EXPECT_EQ(pitch.getValue(), 0.25);
    EXPECT_TRUE(log.events.empty());
}
