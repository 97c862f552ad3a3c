/*
 * Tests CSliderButton set up as the editor's 66 x 24 link switch, a slider that reads 0.4 as off
 * and 0.6 as on and is toggled by clicks and drags, with its start, value and end notifications
 * recorded by SliderEventLog. setState puts the switch into a known state silently and discards
 * anything logged, so each case sees only its own events. Value notifications may be posted, so
 * tests call handleUpdateNowIfNeeded before reading the log.
 */
#include "SliderTestRig.h"

#include "editor/CSliderButton.h"

namespace
{
// The link switch as the editor makes it: 66 x 24, the editor its only listener.
struct LinkSwitch : GuiTest
{
    LinkSwitch()
    {
        link.setLookAndFeel(&skins.skin(0));
        link.addListener(&log);
        link.setSize(66, 24);
    }

    void setState(bool on)
    {
        link.setOn(on, false);
        log.take();
    }

    CSliderButton link{"link"};
    SliderEventLog log;
    MouseGesture mouse{link};
};
} // namespace

TEST_F(LinkSwitch, StartsOffWithAnIntegerRange)
{
    EXPECT_FALSE(link.isOn());
    EXPECT_EQ(link.getTextFromValue(1.0), "1");
    EXPECT_EQ(link.getNumChildComponents(), 0) << "no text box";
    link.setValue(0.4, false, false);
    EXPECT_FALSE(link.isOn());
    link.setValue(0.6, false, false);
    EXPECT_TRUE(link.isOn());
}

TEST_F(LinkSwitch, EveryClickToggles)
{
    // Left of the middle is off, right of it on: a click on the other side moves
    // the switch at the press, a click on its own side at the release.
    const struct
    {
        bool before;
        float x;
        bool afterPress;
    } cases[] = {{false, 10.0f, false}, {false, 50.0f, true}, {true, 10.0f, false}, {true, 50.0f, true},
                 {false, 32.0f, false}, {false, 34.0f, true}};
    for (const auto& c : cases)
    {
        setState(c.before);
        mouse.press(c.x, 12.0f);
        EXPECT_EQ(link.isOn(), c.afterPress) << c.before << " at " << c.x;
        mouse.release(c.x, 12.0f);
        EXPECT_EQ(link.isOn(), !c.before) << c.before << " at " << c.x;

        // Flushes a value notification that may have been posted rather than sent.
        link.handleUpdateNowIfNeeded();
        const auto events = log.take();
        // Exactly a start, one value for the new state and one end per click.
        ASSERT_EQ(events.size(), 3u);
        EXPECT_EQ(events[0], "start");
        EXPECT_EQ(std::count(events.begin(), events.end(), "end"), 1) << "the gesture ends at the release";
        EXPECT_EQ(std::count(events.begin(), events.end(), c.before ? "value 0.000000" : "value 1.000000"), 1);
    }
}

TEST_F(LinkSwitch, DragEndsOnTheSideOfTheRelease)
{
    setState(false);
    mouse.press(10.0f, 12.0f);
    mouse.drag(60.0f, 12.0f);
    EXPECT_TRUE(link.isOn());
    mouse.drag(5.0f, 14.0f);
    EXPECT_FALSE(link.isOn());
    mouse.release(5.0f, 14.0f);
    // The switch ends on the side of the last drag position, and the release does not toggle it.
    EXPECT_FALSE(link.isOn()) << "a drag is no click: no toggle at the release";

    mouse.press(10.0f, 12.0f);
    mouse.drag(60.0f, 12.0f);
    mouse.release(60.0f, 12.0f);
    EXPECT_TRUE(link.isOn());
    link.handleUpdateNowIfNeeded();
    // Both gestures end, the second one on.
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "end"), 2);
}

TEST_F(LinkSwitch, SetOnNotifiesOnlyWhenAskedAndOnlyWhenEnabled)
{
    link.setOn(true, false);
    EXPECT_TRUE(link.isOn());
    link.handleUpdateNowIfNeeded();
    EXPECT_TRUE(log.events.empty());

    link.setOn(true, true);
    link.handleUpdateNowIfNeeded();
    EXPECT_TRUE(log.events.empty()) << "no change, no notification";

    // The second argument asks for notification, which is posted rather than sent at once.
    link.setOn(false, true);
    EXPECT_TRUE(log.events.empty()) << "the notification is posted";
    link.handleUpdateNowIfNeeded();
    EXPECT_EQ(log.take(), std::vector<std::string>{"value 0.000000"});

    link.setEnabled(false);
    link.setOn(true, true);
    link.handleUpdateNowIfNeeded();
    // A disabled switch neither changes nor notifies.
    EXPECT_FALSE(link.isOn());
    EXPECT_TRUE(log.events.empty());
}

TEST_F(LinkSwitch, AltClickOnAnOnSwitchTurnsItOff)
{
    setState(true);
    mouse.click(50.0f, 12.0f, kAlt);
    EXPECT_FALSE(link.isOn());
    // Only a value event for off, with no start or end.
    EXPECT_EQ(log.take(), std::vector<std::string>{"value 0.000000"});
}
