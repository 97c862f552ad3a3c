/*
 * Tests CSlider's value handling apart from the editor's layout: rounding to the interval and
 * clamping to the range, how notifications are delivered, formatting and parsing text, the mouse
 * wheel, the text box, the increment and decrement buttons, and rotary and two-value dragging.
 * SliderValue provides a 124 x 24 slider under skin 0 with range 0 to 1, no interval and no text
 * box, with SliderEventLog listening and a MouseGesture aimed at it. Tests that need another
 * range, style or size change it first.
 */
#include "SliderTestRig.h"

#include <cmath>
#include <limits>

namespace
{
struct SliderValue : GuiTest
{
    SliderValue()
    {
        slider.setLookAndFeel(&skins.skin(0));
        // An interval of 0 leaves values continuous, which exact wheel results such as 0.65 rely
        // on.
        slider.setRange(0.0, 1.0, 0.0);
        slider.setTextBoxStyle(CSlider::kNoTextBox, false, 0, 0);
        slider.setSize(124, 24);
        slider.addListener(&log);
    }

    CSlider slider{"Timbre"};
    SliderEventLog log;
    // Declared after slider, so the slider exists when the gesture takes its reference.
    MouseGesture mouse{slider};
};

// Counts the wheel events that reach a parent, showing which ones the slider passes on.
struct ParentRecordingWheel : juce::Component
{
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    int wheels = 0;
};
} // namespace

TEST_F(SliderValue, ValuesAreRoundedToTheIntervalAndKeptInTheRange)
{
    slider.setRange(-1.0, 1.0, 0.25);
    const struct
    {
        double requested;
        double stored;
    } cases[] = {{0.1, 0.0}, {0.13, 0.25}, {-0.874, -0.75}, {3.0, 1.0}, {-3.0, -1.0},
                 {std::numeric_limits<double>::infinity(), 1.0},
                 {-std::numeric_limits<double>::infinity(), -1.0},
                 {std::numeric_limits<double>::quiet_NaN(), -1.0}};
    // Values round to the nearest multiple of 0.25: 0.13 is 0.12 from 0.25 and 0.13 from 0, so it
    // becomes 0.25, and -0.874 becomes -0.75. Out-of-range values and infinities clamp, and NaN is
    // stored as the minimum.
    for (const auto& c : cases)
    {
        slider.setValue(c.requested, false, false);
        EXPECT_EQ(slider.getValue(), c.stored) << c.requested;
    }
}

TEST_F(SliderValue, NarrowingTheRangeConstrainsTheValueSilently)
{
    slider.setValue(0.9, true, true);
    log.take();
    // The value is clamped from 0.9 to 0.5 without any event, even though 0.9 was set with
    // notification.
    slider.setRange(0.0, 0.5, 0.0);
    EXPECT_EQ(slider.getValue(), 0.5);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(SliderValue, NotificationsAreSynchronousOrPostedAsAsked)
{
    slider.setValue(0.7, false, false);
    EXPECT_TRUE(log.events.empty());
    slider.setValue(0.7, true, true);
    EXPECT_TRUE(log.events.empty()) << "an unchanged value notifies nobody";

    // The arguments after the value ask for notification and for synchronous delivery; with
    // synchronous set to false, nothing arrives until handleUpdateNowIfNeeded flushes the posted
    // update.
    slider.setValue(0.4, true, false);
    EXPECT_TRUE(log.events.empty());
    slider.handleUpdateNowIfNeeded();
    EXPECT_EQ(log.take(), std::vector<std::string>{"value 0.400000"});

    slider.setValue(0.3, true, true);
    EXPECT_EQ(log.take(), std::vector<std::string>{"value 0.300000"});
}

TEST_F(SliderValue, ListenersAreAddedOnceAndNullIsIgnored)
{
    // The log is already attached by the fixture, so adding it again and adding null must leave
    // one event per change.
    slider.addListener(&log);
    slider.addListener(nullptr);
    slider.setValue(0.2, true, true);
    EXPECT_EQ(log.take().size(), 1u);
}

TEST_F(SliderValue, DecimalPlacesFollowTheInterval)
{
    const struct
    {
        double interval;
        double value;
        const char* text;
    } cases[] = {{1.0, 0.0, "0"},
                 {1.0, 1.0, "1"},
                 {0.5, 0.5, "0.5"},
                 {0.01, 0.5, "0.50"},
                 {static_cast<double>(0.000001f), 0.5, "0.5000000"},
                 {0.0, 0.25, "0.2500000"},
                 {1.0e-9, 0.25, "0.2500000"}};
    // The decimal places follow the interval: 1 gives none, 0.5 one and 0.01 two, while the float
    // step 1e-6, no interval and 1e-9 all give seven.
    for (const auto& c : cases)
    {
        slider.setRange(0.0, 1.0, c.interval);
        slider.setValue(c.value, false, false);
        EXPECT_EQ(slider.getTextFromValue(slider.getValue()), juce::String(c.text)) << c.interval;
    }

    slider.setRange(0.0, 1.0e6, 1000.0);
    EXPECT_EQ(slider.getTextFromValue(2500.0), "2500");
    // The halves tie-break to even: 2500.5 and 3500.5 drop to the even neighbour, and 3501.5 rises
    // to 3502.
    EXPECT_EQ(slider.getTextFromValue(2500.5), "2500") << "whole numbers round halves to even";
    EXPECT_EQ(slider.getTextFromValue(3500.5), "3500");
    EXPECT_EQ(slider.getTextFromValue(3501.5), "3502");
}

TEST_F(SliderValue, TextIsReadFromItsLeadingNumber)
{
    const struct
    {
        const char* text;
        double value;
    } cases[] = {{"0.25", 0.25}, {"  + + 0.75", 0.75}, {"-0.5 st", -0.5}, {"12%", 12.0}, {"abc", 0.0}, {"", 0.0}};
    for (const auto& c : cases)
        EXPECT_EQ(slider.getValueFromText(c.text), c.value) << c.text;
}

TEST_F(SliderValue, WheelMovesByFractionsOfTheRange)
{
    const struct
    {
        float deltaX;
        float deltaY;
        juce::ModifierKeys mods;
        double value;
    } cases[] = {{0.0f, 1.0f, {}, 0.65}, {0.0f, -1.0f, {}, 0.35}, {0.0f, 1.0f, kCtrl, 0.53},
                 {1.0f, 0.0f, {}, 0.35}, {-1.0f, 1.0f, {}, 0.65}, {0.0f, 10.0f, {}, 1.0}};
    // Starting from 0.5, a y delta of 1 moves by 0.15 and Ctrl cuts that to 0.03. A positive x
    // delta on its own lowers the value, with equal sizes y decides, and a delta of 10 clamps at
    // 1. Each wheel event is its own start, value and end.
    for (const auto& c : cases)
    {
        slider.setValue(0.5, false, false);
        mouse.wheel(c.deltaX, c.deltaY, c.mods);
        EXPECT_NEAR(slider.getValue(), c.value, 1.0e-12) << c.deltaX << " " << c.deltaY;
        const auto events = log.take();
        ASSERT_EQ(events.size(), 3u);
        EXPECT_EQ(events.front(), "start");
        EXPECT_EQ(events.back(), "end");
    }
}

TEST_F(SliderValue, SmallWheelMovementStillMovesOneInterval)
{
    // A y delta of 0.1 is less than one interval of 0.1, yet it still moves the value by a whole
    // interval, and so does the tiny -0.01 in the opposite direction.
    slider.setRange(0.0, 1.0, 0.1);
    slider.setValue(0.5, false, false);
    mouse.wheel(0.0f, 0.1f);
    EXPECT_DOUBLE_EQ(slider.getValue(), 0.6);
    mouse.wheel(0.0f, -0.01f);
    EXPECT_DOUBLE_EQ(slider.getValue(), 0.5);
}

TEST_F(SliderValue, WheelIsIgnoredWithAButtonDownAndPassedOnWhenDisabled)
{
    slider.setValue(0.5, false, false);
    // With the left button held, the wheel neither moves the value nor logs anything.
    mouse.wheel(0.0f, 1.0f, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(slider.getValue(), 0.5);
    EXPECT_TRUE(log.events.empty());

    ParentRecordingWheel parent;
    parent.addChildComponent(slider);
    slider.setEnabled(false);
    mouse.wheel(0.0f, 1.0f);
    slider.setEnabled(true);
    slider.setSliderStyle(CSlider::kTwoValueHorizontal);
    mouse.wheel(0.0f, 1.0f);
    // Both the disabled slider and the two-value style hand the wheel to the parent, and the value
    // stays put.
    EXPECT_EQ(parent.wheels, 2);
    EXPECT_EQ(slider.getValue(), 0.5);
    parent.removeChildComponent(&slider);
}

TEST_F(SliderValue, NewSliderShowsItsValueInABoxOnTheLeft)
{
    CSlider fresh("fresh");
    fresh.setLookAndFeel(&skins.skin(1));
    fresh.setSize(200, 30);
    ASSERT_EQ(fresh.getNumChildComponents(), 1);
    auto* box = dynamic_cast<juce::Label*>(fresh.getChildComponent(0));
    ASSERT_NE(box, nullptr);
    // An 80 x 20 box on the left, centred in the 30 px height ((30 - 20) / 2 = 5), showing 0 with
    // seven decimals because the range has no interval.
    EXPECT_EQ(box->getBounds(), juce::Rectangle<int>(0, 5, 80, 20));
    EXPECT_EQ(box->getText(), "0.0000000");
}

TEST_F(SliderValue, TextBoxEditsSetTheValueInAGesture)
{
    slider.setTextBoxStyle(CSlider::kTextBoxLeft, false, 40, 20);
    auto* box = dynamic_cast<juce::Label*>(slider.getChildComponent(0));
    ASSERT_NE(box, nullptr);
    // A 40 x 20 box in the 24 px height sits at y 2.
    EXPECT_EQ(box->getBounds(), juce::Rectangle<int>(0, 2, 40, 20));
    EXPECT_EQ(box->getText(), "0.0000000");

    box->setText("0.25", juce::sendNotificationSync);
    EXPECT_EQ(slider.getValue(), 0.25);
    // Text typed into the box becomes a full gesture, and the box then redisplays the value in its
    // own format.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"start", "value 0.250000", "end"}));
    EXPECT_EQ(box->getText(), "0.2500000");

    slider.setValue(0.5, false, false);
    // A silent setValue still refreshes the box.
    EXPECT_EQ(box->getText(), "0.5000000");
}

TEST_F(SliderValue, TextBoxStyleAlwaysRebuildsTheBox)
{
    slider.setTextBoxStyle(CSlider::kTextBoxBelow, false, 40, 20);
    auto* box = dynamic_cast<juce::Label*>(slider.getChildComponent(0));
    ASSERT_NE(box, nullptr);
    // Each setTextBoxStyle call replaces the label, even with identical arguments, so the new box
    // picks up the slider's current enablement.
    EXPECT_TRUE(box->isEditableOnSingleClick());

    slider.setEnabled(false);
    slider.setTextBoxStyle(CSlider::kTextBoxBelow, false, 40, 20);
    box = dynamic_cast<juce::Label*>(slider.getChildComponent(0));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isEditableOnSingleClick()) << "the new box takes the slider's enablement";

    slider.setTextBoxStyle(CSlider::kNoTextBox, false, 0, 0);
    EXPECT_EQ(slider.getNumChildComponents(), 0);
}

TEST_F(SliderValue, IncDecButtonsStepByTheIntervalAndIgnoreShortDrags)
{
    slider.setRange(0.0, 10.0, 1.0);
    slider.setValue(5.0, false, false);
    slider.setSliderStyle(CSlider::kIncDecButtons);
    slider.setSize(40, 60);
    ASSERT_EQ(slider.getNumChildComponents(), 2);
    auto* increment = dynamic_cast<juce::Button*>(slider.getChildComponent(0));
    auto* decrement = dynamic_cast<juce::Button*>(slider.getChildComponent(1));
    ASSERT_NE(increment, nullptr);
    ASSERT_NE(decrement, nullptr);
    // Two 28 px buttons stacked in the 60 px height, starting at (60 - 56) / 2 = 2.
    EXPECT_EQ(increment->getBounds(), juce::Rectangle<int>(0, 2, 40, 28)) << "increment on top";
    EXPECT_EQ(decrement->getBounds(), juce::Rectangle<int>(0, 30, 40, 28));

    slider.buttonClicked(increment);
    EXPECT_EQ(slider.getValue(), 6.0);
    slider.buttonClicked(decrement);
    slider.buttonClicked(decrement);
    EXPECT_EQ(slider.getValue(), 4.0);
    // Three clicks, each a start, value and end, make 9 events.
    EXPECT_EQ(log.take().size(), 9u);

    mouse.press(20.0f, 1.0f);
    mouse.drag(20.0f, -9.0f);
    EXPECT_EQ(slider.getValue(), 4.0) << "ten pixels are not yet a drag";
    mouse.drag(20.0f, -99.0f);
    // The drag covers 100 px upward from the press; 250 px spans the whole range of 10, so the
    // value moves 100 × 10 / 250 = 4, from 4 to 8.
    EXPECT_EQ(slider.getValue(), 8.0) << "then 250 px cover the range, upwards";
    mouse.release(20.0f, -99.0f);
    EXPECT_EQ(log.take().back(), "end");
}

TEST_F(SliderValue, RotaryDragFollowsTheAngleAndStopsAtTheEnds)
{
    slider.setSliderStyle(CSlider::kRotary);
    slider.setSize(100, 100);
    mouse.press(90.0f, 50.0f);
    // The expected value is (2.5π - 1.2π) / 1.6π = 0.8125, reading three o'clock as 2.5π in a
    // sweep that starts at 1.2π and spans 1.6π.
    EXPECT_NEAR(slider.getValue(), (2.5 * M_PI - 1.2 * M_PI) / (1.6 * M_PI), 1.0e-6) << "three o'clock";
    mouse.drag(50.0f, 95.0f);
    EXPECT_NEAR(slider.getValue(), 1.0, 1.0e-6) << "dragging past the end stops there";
    mouse.drag(10.0f, 50.0f);
    EXPECT_NEAR(slider.getValue(), 1.0, 1.0e-6) << "and does not wrap to the start";
    mouse.release(10.0f, 50.0f);

    mouse.press(50.0f, 98.0f);
    // Straight below the centre lies the middle of the gap, equally far from both ends, and the
    // tie goes to the start.
    EXPECT_EQ(slider.getValue(), 0.0) << "a click in the gap goes to the nearer end, the start on a tie";
    mouse.release(50.0f, 98.0f);
    mouse.press(53.0f, 52.0f);
    // The press is about 3.6 px from the centre, inside the 5 px dead zone.
    EXPECT_EQ(slider.getValue(), 0.0) << "within 5 px of the centre nothing moves";
    mouse.release(53.0f, 52.0f);
}

TEST_F(SliderValue, TwoValueSliderDragsTheNearerThumbAndShiftKeepsTheDistance)
{
    slider.setSliderStyle(CSlider::kTwoValueHorizontal);
    slider.setSize(408, 24);
    slider.setMaxValue(0.8, false, false);
    slider.setMinValue(0.2, false, false);
    EXPECT_EQ(slider.getMinValue(), 0.2);

    // x 300 maps to (300 - 12) / 384 = 0.75, nearer the maximum thumb at 0.8 than the minimum at
    // 0.2, so only the maximum moves.
    mouse.press(300.0f, 12.0f);
    EXPECT_EQ(slider.getMaxValue(), 0.75);
    EXPECT_EQ(slider.getMinValue(), 0.2);
    // With Shift the gap of 0.55 is kept: the maximum goes to (252 - 12) / 384 = 0.625 and the
    // minimum to 0.075.
    mouse.drag(252.0f, 12.0f, kShift);
    EXPECT_EQ(slider.getMaxValue(), 0.625);
    EXPECT_NEAR(slider.getMinValue(), 0.075, 1.0e-12) << "the minimum follows 0.55 below";
    mouse.drag(100.0f, 12.0f, kShift);
    // The maximum at 88 / 384 would put the minimum below 0, so the minimum stops at 0.
    EXPECT_EQ(slider.getMaxValue(), 88.0 / 384.0);
    EXPECT_EQ(slider.getMinValue(), 0.0) << "but not out of the range";
    mouse.release(100.0f, 12.0f);

    mouse.press(20.0f, 12.0f);
    // x 20 maps to 8 / 384, nearer the minimum at 0 than the maximum at 88 / 384.
    EXPECT_NEAR(slider.getMinValue(), 8.0 / 384.0, 1.0e-12) << "the minimum thumb is nearer";
    EXPECT_EQ(slider.getMaxValue(), 88.0 / 384.0);
    mouse.release(20.0f, 12.0f);
}
