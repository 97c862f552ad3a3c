#include "tests/editor/window/EditorWindowRig.h"

#include "editor/CBalloon.h"
#include "editor/CvnlLookAndFeel.h"
#include "editor/UserInterfaceTexts.h"

#include <algorithm>
#include <map>

// The window as a user meets it: clicks and drags on the pad with the host's
// messages and the timer running in between, the pages over the controls, the
// tooltips, and a host that prepares again while the window is open.
namespace
{
using Log = std::vector<std::string>;

// What a host's message loop runs between two user actions: the pad's and the
// processor's change messages, then one timer tick.
void settle(EditorWindowRig& rig)
{
    dynamic_cast<CBalloon&>(rig.handle()).dispatchPendingMessages();
    rig.pad().dispatchPendingMessages();
    rig.plugin.dispatchPendingMessages();
    rig.editor->timerCallback();
}

void setPair(EditorWindowRig& rig, bool linked, float pitch, float timbre)
{
    rig.plugin.setLink(false);
    rig.plugin.setParameter(0, pitch);
    rig.plugin.setParameter(1, timbre);
    rig.plugin.setLink(linked);
    settle(rig);
}

juce::Point<float> handleCentre(const EditorWindowRig& rig)
{
    return rig.handle().getLocalBounds().getCentre().toFloat();
}

bool sendsAnyValue(const Log& log)
{
    return std::any_of(log.begin(), log.end(), [](const std::string& e) { return e.rfind("set", 0) == 0; });
}

// Every end follows its own begin, and every begin is ended.
::testing::AssertionResult gesturesBalanced(const Log& log)
{
    std::map<char, bool> open;
    for (const auto& entry : log)
    {
        const char index = entry.back();
        if (entry.rfind("begin", 0) == 0)
        {
            if (open[index])
                return ::testing::AssertionFailure() << "second begin of " << index;
            open[index] = true;
        }
        else if (entry.rfind("end", 0) == 0)
        {
            if (!open[index])
                return ::testing::AssertionFailure() << "end of " << index << " without a begin";
            open[index] = false;
        }
    }
    for (const auto& [index, isOpen] : open)
        if (isOpen)
            return ::testing::AssertionFailure() << "gesture " << index << " left open";
    return ::testing::AssertionSuccess();
}

std::string entries(const Log& log)
{
    std::string joined;
    for (const auto& e : log)
        joined += e + "; ";
    return joined;
}

TEST(EditorWindowInUse, ClickOnTheHandleWithoutMovingChangesNothing)
{
    for (const bool linked : {false, true})
    {
        EditorWindowRig rig;
        rig.open();
        // Pitch over the whole range in steps that are no multiple of a pad
        // pixel, so that the handle lands at every fraction of its pixel.
        for (int i = 0; i < 49; ++i)
        {
            const float pitch = linked ? 0.05f + 0.0187f * static_cast<float>(i) : 0.0137f + 0.0203f * static_cast<float>(i);
            const float timbre = linked ? pitch + 0.05f : 0.98f - 0.0199f * static_cast<float>(i);
            setPair(rig, linked, pitch, timbre);
            const float p0 = rig.plugin.getParameter(0);
            const float t0 = rig.plugin.getParameter(1);
            const juce::String box0 = rig.pitchBox().getText();
            rig.takeHostLog();

            MouseGesture click(rig.handle());
            for (int n = 0; n < 5; ++n)
            {
                click.click(handleCentre(rig).x, handleCentre(rig).y);
                settle(rig);
            }
            EXPECT_EQ(rig.plugin.getParameter(0), p0) << "linked " << linked << ", pitch " << pitch;
            EXPECT_EQ(rig.plugin.getParameter(1), t0) << "linked " << linked << ", pitch " << pitch;
            EXPECT_EQ(rig.pitchBox().getText(), box0);
            const Log log = rig.takeHostLog();
            EXPECT_FALSE(sendsAnyValue(log)) << entries(log);
            EXPECT_TRUE(gesturesBalanced(log)) << entries(log);
        }
    }
}

TEST(EditorWindowInUse, AltClickCentresExactly)
{
    const struct
    {
        bool linked;
        bool onHandle;
        float timbre;
        const char* timbreText;
    } cases[] = {
        {false, true, 0.5f, " +0.00"},
        {false, false, 0.5f, " +0.00"},
        // Linked, Pitch is centred and Timbre keeps its distance of 0.1 (2.4 st).
        {true, true, 0.6f, " +2.40"},
        {true, false, 0.6f, " +2.40"},
    };
    const juce::ModifierKeys alt(juce::ModifierKeys::altModifier);
    for (const auto& c : cases)
    {
        EditorWindowRig rig;
        rig.open();
        setPair(rig, c.linked, 0.702350f, 0.802350f);
        if (c.onHandle)
            MouseGesture(rig.handle()).click(handleCentre(rig).x, handleCentre(rig).y, alt);
        else
            MouseGesture(rig.pad()).click(20.0f, 30.0f, alt);
        settle(rig);
        EXPECT_EQ(rig.plugin.getParameter(0), 0.5f) << c.linked << c.onHandle;
        EXPECT_NEAR(rig.plugin.getParameter(1), c.timbre, 1e-6f) << c.linked << c.onHandle;
        EXPECT_EQ(rig.pitchBox().getText(), " +0.00");
        EXPECT_EQ(rig.timbreBox().getText(), c.timbreText);
        EXPECT_TRUE(gesturesBalanced(rig.takeHostLog()));
    }
}

TEST(EditorWindowInUse, DragBackToItsStartRestoresTheStartValues)
{
    for (const bool linked : {false, true})
    {
        EditorWindowRig rig;
        rig.open();
        setPair(rig, linked, 0.702350f, linked ? 0.802350f : 0.311111f);
        const float p0 = rig.plugin.getParameter(0);
        const float t0 = rig.plugin.getParameter(1);
        rig.takeHostLog();

        // The mouse in pad pixels, handed to the handle where it is now.
        juce::Component& handle = rig.handle();
        const auto onHandle = [&](juce::Point<float> p) { return handle.getLocalPoint(&rig.pad(), p); };
        MouseGesture drag(handle);
        const auto start = rig.pad().getLocalPoint(&handle, handleCentre(rig));
        drag.press(onHandle(start).x, onHandle(start).y);
        settle(rig);
        for (const auto& step : {juce::Point<float>(37.0f, 53.0f), {-61.0f, 12.0f}, {0.0f, 0.0f}})
        {
            const auto to = onHandle(start + step);
            drag.drag(to.x, to.y);
            settle(rig);
        }
        drag.release(onHandle(start).x, onHandle(start).y);
        settle(rig);

        EXPECT_EQ(rig.plugin.getParameter(0), p0) << "linked " << linked;
        EXPECT_EQ(rig.plugin.getParameter(1), t0) << "linked " << linked;
        const Log log = rig.takeHostLog();
        EXPECT_TRUE(sendsAnyValue(log)) << "the drag moved the values on its way";
        EXPECT_TRUE(gesturesBalanced(log)) << entries(log);
    }
}

// However the host's message loop interleaves the pad's change messages with
// the mouse, the host sees each gesture open before it closes.
TEST(EditorWindowInUse, EveryGestureEndFollowsItsBegin)
{
    enum Step
    {
        kPress,
        kMove,
        kRelease,
        kDeliver
    };
    const struct
    {
        const char* timing;
        std::vector<Step> steps;
        Log expected;
    } cases[] = {
        {"instant click", {kPress, kRelease, kDeliver}, {"begin 0", "begin 1", "end 0", "end 1"}},
        {"click", {kPress, kDeliver, kRelease, kDeliver}, {"begin 0", "begin 1", "end 0", "end 1"}},
        {"instant drag", {kPress, kMove, kRelease, kDeliver}, {"begin 0", "begin 1", "set 0", "set 1", "end 0", "end 1"}},
        {"drag", {kPress, kDeliver, kMove, kDeliver, kRelease, kDeliver},
         {"begin 0", "begin 1", "set 0", "set 1", "end 0", "end 1"}},
        {"instant double click",
         {kPress, kRelease, kPress, kDeliver, kRelease, kDeliver},
         {"begin 0", "begin 1", "end 0", "end 1"}},
    };
    for (const auto& c : cases)
    {
        EditorWindowRig rig;
        rig.plugin.setLink(false);
        rig.open();
        rig.takeHostLog();
        MouseGesture mouse(rig.handle());
        const auto start = handleCentre(rig);
        for (const Step step : c.steps)
        {
            if (step == kPress)
                mouse.press(start.x, start.y);
            else if (step == kMove)
                mouse.drag(start.x + 40.0f, start.y - 30.0f);
            else if (step == kRelease)
                mouse.release(start.x, start.y);
            else
            {
                dynamic_cast<CBalloon&>(rig.handle()).dispatchPendingMessages();
                rig.pad().dispatchPendingMessages();
            }
        }
        EXPECT_EQ(rig.takeHostLog(), c.expected) << c.timing;
    }
}

TEST(EditorWindowInUse, WindowClosedMidDragClosesItsGestures)
{
    EditorWindowRig rig;
    rig.open();
    MouseGesture drag(rig.handle());
    drag.press(10.0f, 10.0f);
    settle(rig);
    drag.drag(60.0f, 10.0f);
    settle(rig);
    rig.editor.reset();
    EXPECT_TRUE(gesturesBalanced(rig.takeHostLog()));
}

// With the window painted as a whole, nothing is left unpainted: the pad's
// rounded corners show the window's background, and a page washes over the
// controls so that they show faintly through.
TEST(EditorWindowInUse, EveryPixelIsPaintedAndThePadCornersShowTheWindow)
{
    for (const int scheme : {0, 1})
    {
        EditorWindowRig rig;
        rig.plugin.colourScheme = scheme;
        CLumoraPluginEditor& editor = rig.open();
        rig.aboutPage().setVisible(false);
        rig.pitchBox().showEditor();
        const juce::Image window = paintedImage(editor);
        const juce::Image background = paintToImage(editor);

        int unpainted = 0;
        for (int y = 0; y < window.getHeight(); ++y)
            for (int x = 0; x < window.getWidth(); ++x)
                unpainted += window.getPixelAt(x, y).getAlpha() < 255 ? 1 : 0;
        EXPECT_EQ(unpainted, 0) << "scheme " << scheme;

        for (const auto& corner : {juce::Point<int>(86, 44), {493, 44}, {86, 446}, {493, 446}})
            EXPECT_EQ(window.getPixelAt(corner.x, corner.y), background.getPixelAt(corner.x, corner.y))
                << corner.toString() << ", scheme " << scheme;
        rig.pitchBox().hideEditor(true);
    }
}

TEST(EditorWindowInUse, PagesShowTheControlsFaintlyThroughTheirWash)
{
    for (const int scheme : {0, 1})
    {
        EditorWindowRig rig;
        rig.plugin.colourScheme = scheme;
        CLumoraPluginEditor& editor = rig.open();
        const juce::Colour wash =
            dynamic_cast<CvnlLookAndFeel&>(editor.getLookAndFeel()).getSkinColour(kColourBackground).withAlpha(0.9f);
        rig.aboutPage().setVisible(false);
        const juce::Image controls = paintedImage(editor);
        for (juce::Component* page : {static_cast<juce::Component*>(&rig.aboutPage()),
                                      static_cast<juce::Component*>(&rig.warningPage())})
        {
            page->setVisible(true);
            const juce::Image covered = paintedImage(editor);
            page->setVisible(false);
            // Points on the pad, a slider's thumb, a value box and the title, clear of the page's logo and text.
            for (const auto& p : {juce::Point<int>(100, 440), {66, 245}, {30, 467}, {290, 470}, {530, 60}})
            {
                const juce::Colour expected = controls.getPixelAt(p.x, p.y).overlaidWith(wash);
                const juce::Colour seen = covered.getPixelAt(p.x, p.y);
                EXPECT_NEAR(seen.getRed(), expected.getRed(), 2) << p.toString() << ", scheme " << scheme;
                EXPECT_NEAR(seen.getGreen(), expected.getGreen(), 2) << p.toString() << ", scheme " << scheme;
                EXPECT_NEAR(seen.getBlue(), expected.getBlue(), 2) << p.toString() << ", scheme " << scheme;
            }
        }
    }
}

// The host prepares again while the window is open; the timer brings the page.
TEST(EditorWindowInUse, WarningPageFollowsTheEngineWhileTheWindowIsOpen)
{
    EditorWindowRig rig;
    rig.plugin.setPlayConfigDetails(1, 1, 44100.0, 512);
    rig.plugin.prepareToPlay(44100.0, 512);
    rig.open();
    const struct
    {
        double rate;
        bool warning;
    } rates[] = {{8000.0, true}, {44100.0, false}, {11024.0, true}, {11025.0, false}, {8000.0, true}};
    for (const auto& r : rates)
    {
        rig.plugin.prepareToPlay(r.rate, 512);
        rig.editor->timerCallback();
        EXPECT_EQ(rig.warningPage().isVisible(), r.warning) << r.rate << " Hz";
    }

    // Double-clicked away, the page stays away until the engine's state changes.
    rig.warningPage().mouseDoubleClick(mouseEventOn(rig.warningPage(), {300, 300}, {300, 300}, {}, 2));
    rig.editor->timerCallback();
    EXPECT_FALSE(rig.warningPage().isVisible());
    rig.plugin.prepareToPlay(44100.0, 512);
    rig.editor->timerCallback();
    rig.plugin.prepareToPlay(8000.0, 512);
    rig.editor->timerCallback();
    EXPECT_TRUE(rig.warningPage().isVisible());
    rig.plugin.releaseResources();
}

// The tooltip floats on the desktop with no parent to take the skin from.
TEST(EditorWindowInUse, TooltipsAreDrawnByTheCurrentSkin)
{
    EditorWindowRig rig;
    CLumoraPluginEditor& editor = rig.open();
    juce::TooltipWindow& tooltip = editor.getTooltipWindow();
    const struct
    {
        int scheme;
        juce::Colour fill;
        juce::Colour frame;
    } skins[] = {{1, juce::Colour(0xFFFFFFFF), juce::Colour(0xFFFFA500)},
                 {0, juce::Colour(0xFFFFFFFF), juce::Colour(0xFF555555)}};
    for (const auto& s : skins)
    {
        rig.skinToggle(s.scheme).setToggleState(true, juce::sendNotificationSync);
        ASSERT_EQ(&tooltip.getLookAndFeel(), &editor.getLookAndFeel());

        tooltip.setSize(160, 24);
        const juce::Image empty = paintToImage(tooltip);
        EXPECT_EQ(empty.getPixelAt(0, 12), s.frame) << "scheme " << s.scheme;
        EXPECT_EQ(empty.getPixelAt(80, 0), s.frame) << "scheme " << s.scheme;
        EXPECT_EQ(empty.getPixelAt(5, 5), s.fill) << "scheme " << s.scheme;

        juce::Image tip(juce::Image::ARGB, 160, 24, true);
        juce::Graphics g(tip);
        tooltip.getLookAndFeel().drawTooltip(g, uiText::kTitleTooltip, 160, 24);
        // Black text on the skin's white: the default look has white text on a dark bubble.
        int darkPixels = 0;
        for (int y = 2; y < 22; ++y)
            for (int x = 2; x < 158; ++x)
                darkPixels += tip.getPixelAt(x, y).getBrightness() < 0.25f ? 1 : 0;
        EXPECT_GT(darkPixels, 20) << "scheme " << s.scheme;
        EXPECT_EQ(tip.getPixelAt(3, 3), s.fill) << "scheme " << s.scheme;
    }
}
} // namespace
