/*
 * Tests the two-dimensional pad and its child handle: how a position and level place and size the
 * handle, how positions read back through pixels, how clicks, unlinked drags and linked drags move
 * it, and how drag states reach the editor. Mouse events are built in the pad's pixels and
 * converted to the handle's own before it receives them, and change messages are dispatched
 * synchronously so each test can count them. The painting tests render the pad into images and
 * check chosen pixels in both skins.
 */
#include "PadTestRig.h"

#include "editor/CTwoDimField.h"

#include <cmath>

namespace
{
// A margin of 10 pixels on each side leaves 388 horizontal and 383 vertical pixels of travel, so a
// position p lands on pixel 10 + p times that span: 0.5 gives x 204 and y 201.
constexpr int kPadWidth = 408;
constexpr int kPadHeight = 403;

// The default editor's pad with the light skin.
class PadTest : public ::testing::Test
{
protected:
    // handle is declared after pad, so it is bound only once the pad and its first child exist.
    PadTest() : handle(*dynamic_cast<CBalloon*>(pad.getChildComponent(0)))
    {
        pad.setLookAndFeel(&skins.light);
        pad.setBounds(0, 0, kPadWidth, kPadHeight);
        pad.addChangeListener(&messages);
    }
    // Detaches the skin from the pad before the fixture's members are destroyed.
    ~PadTest() override { pad.setLookAndFeel(nullptr); }

    juce::Point<int> centre() const
    {
        juce::Point<int> c;
        handle.getCentre(c.x, c.y);
        return c;
    }

    // Timbre and Pitch as the editor reads them from the pad.
    juce::Point<float> timbreAndPitch() const
    {
        float x = 0.0f;
        float y = 0.0f;
        pad.getPosition(x, y);
        // The pad's vertical value grows downward, so pitch is read as its complement.
        return {x, 1.0f - y};
    }

    void press(juce::Point<float> at, juce::ModifierKeys mods = kLeftButton)
    {
        pressedAt = at;
        // The event is built in the pad's pixels and converted to the handle's, as the pad would
        // deliver it; pressedAt is kept so that later drags and the release report the same press.
        handle.mouseDown(mouseEventOn(pad, at, at, mods).getEventRelativeTo(&handle));
    }
    void dragTo(juce::Point<float> at) { handle.mouseDrag(mouseEventOn(pad, pressedAt, at, kLeftButton).getEventRelativeTo(&handle)); }
    void release() { handle.mouseUp(mouseEventOn(pad, pressedAt, pressedAt).getEventRelativeTo(&handle)); }
    // Goes to the pad itself, not to the handle.
    void clickPad(juce::Point<float> at, juce::ModifierKeys mods = kLeftButton) { pad.mouseDown(mouseEventOn(pad, at, at, mods)); }

    // Counting restarts at zero on each call, and dispatching both broadcasters sends their
    // pending changes now, so the result is what the pad sent since the last call, with changes
    // posted in between coalesced into one. Only the pad has the counter attached.
    int deliveredMessages()
    {
        messages.count = 0;
        handle.dispatchPendingMessages();
        pad.dispatchPendingMessages();
        return messages.count;
    }

    SkinPair skins;
    CTwoDimField pad;
    CBalloon& handle;
    ChangeCounter messages;
    juce::Point<float> pressedAt;
};

struct PlacementCase
{
    float x, y, level;
    int cx, cy, size;
};

// Each row holds x, y, level, the expected centre and the side. The side grows from 20 at level 0
// to 40 at level 1, and 0.25, 0.75 gives a centre of 10 + 0.25 × 388 = 107 and 10 + 0.75 × 383 ≈
// 297.
const PlacementCase kPlacements[] = {
    {0.5f, 0.5f, 0.0f, 204, 201, 20},   {0.0f, 1.0f, 0.0f, 10, 393, 20},     {1.0f, 0.0f, 0.0f, 398, 10, 20},
    {0.25f, 0.75f, 0.0f, 107, 297, 20}, {0.5f, 0.5f, 0.5f, 204, 201, 30},    {0.5f, 0.5f, 1.0f, 204, 201, 40},
    {0.5f, 0.5f, 0.125f, 204, 201, 22}, {0.5f, 0.5f, 0.375f, 204, 201, 28},
};
} // namespace

TEST_F(PadTest, PositionAndLevelPlaceAndSizeTheHandle)
{
    for (const auto& c : kPlacements)
    {
        pad.setPosition(c.x, c.y, c.level);
        EXPECT_EQ(centre(), juce::Point<int>(c.cx, c.cy)) << c.x << ", " << c.y << " level " << c.level;
        EXPECT_EQ(handle.getWidth(), c.size) << "level " << c.level;
        EXPECT_EQ(handle.getHeight(), c.size) << "level " << c.level;
    }
}

TEST_F(PadTest, PitchAndTimbreReadBackWithinOnePixel)
{
    // Each pair is pitch, then timbre; the tolerance is one pixel of travel, 1/388 and 1/383.
    const float values[][2] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}, {0.2925f, 0.8f}, {0.75f, 0.1f}, {0.99f, 0.01f}};
    for (const auto& v : values)
    {
        const float pitch = v[0];
        const float timbre = v[1];
        pad.setPosition(timbre, 1.0f - pitch, 0.7f);
        const auto read = timbreAndPitch();
        EXPECT_NEAR(read.x, timbre, 1.0f / (kPadWidth - 20)) << "timbre " << timbre;
        EXPECT_NEAR(read.y, pitch, 1.0f / (kPadHeight - 20)) << "pitch " << pitch;
    }
}

// A pixel holds a range of positions: the one the handle was placed at is read
// back exactly while the handle keeps that pixel, and the pixel's own otherwise.
TEST_F(PadTest, PlacedPositionReadsBackExactlyUntilTheHandleLeavesItsPixel)
{
    pad.setLink(false, 0.0f);
    // Not all of these values fall on a pixel's own position (0.5 × 383 = 191.5), so an exact
    // readback shows the placed value is kept while the handle stays put.
    const float placed[][2] = {{0.702350f, 0.297650f}, {0.5f, 0.5f}, {0.0001f, 0.9999f}, {0.123457f, 0.876543f}};
    for (const auto& p : placed)
    {
        pad.setPosition(p[0], p[1], 0.3f);
        float x = 0.0f;
        float y = 0.0f;
        pad.getPosition(x, y);
        EXPECT_EQ(x, p[0]);
        EXPECT_EQ(y, p[1]);

        // Dragged away and back to where it was pressed: the placed position again.
        const auto c = centre().toFloat();
        press(c);
        dragTo(c + juce::Point<float>(31.0f, -17.0f));
        pad.getPosition(x, y);
        // Away from the press, the position is the pixel's own: the centre minus the margin,
        // divided by the travel.
        EXPECT_EQ(x, (static_cast<float>(centre().x) - 10.0f) / 388.0f);
        EXPECT_EQ(y, (static_cast<float>(centre().y) - 10.0f) / 383.0f);
        dragTo(c);
        release();
        pad.getPosition(x, y);
        EXPECT_EQ(x, p[0]);
        EXPECT_EQ(y, p[1]);
    }
}

// A value read back from a pixel and rounded to the slider's step by the editor
// lands on the same pixel again.
TEST_F(PadTest, APixelsOwnPositionSteppedBySlidersPlacesTheHandleOnIt)
{
    for (int pixel = 10; pixel <= 393; ++pixel)
    {
        // Row 201 gives y = 191/383; the pitch derived from it is rounded to six decimals, and
        // placing that value again must still land on row 201.
        const float y = (static_cast<float>(pixel) - 10.0f) / 383.0f;
        const float pitch = static_cast<float>(std::round((1.0 - static_cast<double>(y)) * 1.0e6) / 1.0e6);
        pad.setPosition(0.5f, 1.0f - pitch, 0.0f);
        EXPECT_EQ(centre().y, pixel);
    }
}

TEST_F(PadTest, BrokenOrHugeValuesKeepTheHandleBounded)
{
    // A NaN x centres the handle horizontally, but infinite or huge values pass through unclamped
    // and put the centre outside the pad.
    pad.setPosition(std::numeric_limits<float>::quiet_NaN(), 1.0e30f, 0.0f);
    EXPECT_EQ(centre().x, kPadWidth / 2);
    EXPECT_GT(centre().y, kPadHeight);
    pad.setPosition(-std::numeric_limits<float>::infinity(), 0.5f, 0.0f);
    EXPECT_LT(centre().x, 0);

    // A NaN level gives the base side of 20; a huge level stops at 64 times that, 1280, without
    // moving the centre.
    pad.setPosition(0.5f, 0.5f, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(handle.getWidth(), 20);
    pad.setPosition(0.5f, 0.5f, 1.0e30f);
    EXPECT_EQ(handle.getWidth(), 64 * 20);
    EXPECT_EQ(centre(), juce::Point<int>(204, 201));
}

TEST_F(PadTest, ClickOnThePadScalesIntoTheMarginsAndAltClickCentres)
{
    // Clicks map the whole pad onto the travel inside the margins, so (204,100) maps to 10 +
    // 204/408 × 388 = 204 and 10 + 100/403 × 383 ≈ 105. Alt-click centres the handle wherever it
    // lands; every click also resets the side to 20 and sends one change message.
    struct
    {
        juce::Point<float> at;
        juce::ModifierKeys mods;
        juce::Point<int> expected;
    } const clicks[] = {
        {{0.0f, 0.0f}, kLeftButton, {10, 10}},
        {{408.0f, 403.0f}, kLeftButton, {398, 393}},
        {{204.0f, 100.0f}, kLeftButton, {204, 105}},
        {{50.0f, 50.0f}, kAltLeftButton, {204, 201}},
    };
    for (const auto& click : clicks)
    {
        pad.setPosition(0.9f, 0.9f, 0.5f);
        clickPad(click.at, click.mods);
        EXPECT_EQ(centre(), click.expected);
        EXPECT_EQ(handle.getWidth(), 20);
        EXPECT_EQ(deliveredMessages(), 1);
    }
    // A click on the pad starts no drag.
    EXPECT_EQ(pad.takeDragState(), CBalloon::kDragNothingNew);
}

TEST_F(PadTest, UnlinkedDragFollowsTheGrabbedPointAndStopsAtTheMargins)
{
    pad.setLink(false, 0.0f);
    pad.setPosition(0.5f, 0.5f, 0.0f);
    // The press lands 3 pixels left of and below the centre (204,201). The handle keeps that grab
    // offset, so a drag to (300,100) puts the centre at (297,103), and far drags stop at the
    // corners of the margins.
    press({207.0f, 198.0f});

    dragTo({300.0f, 100.0f});
    EXPECT_EQ(centre(), juce::Point<int>(297, 103));
    dragTo({-100.0f, 500.0f});
    EXPECT_EQ(centre(), juce::Point<int>(10, 393));
    dragTo({1000.0f, -1000.0f});
    EXPECT_EQ(centre(), juce::Point<int>(398, 10));

    pad.setPosition(0.5f, 0.5f, 2.0f);
    EXPECT_EQ(centre(), juce::Point<int>(398, 10)) << "updates must not move the handle under the mouse";
    release();
    // Only after the release does the value reported back show: the corner reads as timbre 1 and
    // pitch 1, and a later update moves the handle again.
    EXPECT_EQ(timbreAndPitch(), juce::Point<float>(1.0f, 1.0f));
    pad.setPosition(0.5f, 0.5f, 0.0f);
    EXPECT_EQ(centre(), juce::Point<int>(204, 201));
}

TEST_F(PadTest, LinkedDragKeepsTimbreMinusPitchAtTheOffset)
{
    for (const float offset : {0.0f, 0.25f, -0.25f, 0.6f})
    {
        // Linking ties timbre to pitch at the given offset. A drag anywhere, even far left and
        // above or below the pad, keeps their difference within 0.012 and the centre inside the
        // horizontal margins.
        pad.setLink(true, offset);
        pad.setPosition(0.5f, 0.5f, 0.0f);
        press({204.0f, 201.0f});
        for (const float mouseY : {-40.0f, 50.0f, 150.0f, 201.0f, 300.0f, 380.0f, 450.0f})
        {
            dragTo({30.0f, mouseY});
            const auto tp = timbreAndPitch();
            EXPECT_NEAR(tp.x - tp.y, offset, 0.012f) << "offset " << offset << " mouse y " << mouseY;
            EXPECT_GE(centre().x, 10);
            EXPECT_LE(centre().x, kPadWidth - 10);
        }
        release();
    }
}

TEST_F(PadTest, LinkedDragFarDownTheLineStopsTheCentreAtTheLeftMargin)
{
    pad.setLink(true, 0.0f);
    pad.setPosition(0.5f, 0.5f, 0.0f);
    press({204.0f, 201.0f});
    // On the line of offset 0, the far lower-left end is timbre 0 and pitch 0, so the centre stops
    // at the corner (10,393).
    dragTo({-300.0f, 420.0f});
    EXPECT_EQ(centre(), juce::Point<int>(10, 393));
    release();
}

TEST_F(PadTest, LinkOffsetSetBeforeLayoutFollowsThePadSize)
{
    CTwoDimField fresh;
    auto& freshHandle = *dynamic_cast<CBalloon*>(fresh.getChildComponent(0));
    fresh.setLink(true, 0.25f);
    fresh.setBounds(0, 0, kPadWidth, kPadHeight);
    fresh.setPosition(0.75f, 0.5f, 0.0f);

    const juce::Point<float> down(301.0f, 201.0f);
    freshHandle.mouseDown(mouseEventOn(fresh, down, down, kLeftButton).getEventRelativeTo(&freshHandle));
    freshHandle.mouseDrag(mouseEventOn(fresh, down, {0.0f, 300.0f}, kLeftButton).getEventRelativeTo(&freshHandle));
    float x = 0.0f;
    float y = 0.0f;
    fresh.getPosition(x, y);
    // x - (1 - y) is timbre minus pitch, which must match the offset that was set before the pad
    // had a size.
    EXPECT_NEAR(x - (1.0f - y), 0.25f, 0.012f);
}

TEST_F(PadTest, AltPressOnTheHandleCentresItAtBaseSize)
{
    pad.setPosition(0.1f, 0.9f, 1.0f);
    const auto c = centre().toFloat();
    // An Alt press on the handle recentres it at the base side of 20 and still counts as the start
    // of a drag.
    press(c, kAltLeftButton);
    EXPECT_EQ(centre(), juce::Point<int>(204, 201));
    EXPECT_EQ(handle.getWidth(), 20);
    EXPECT_EQ(pad.takeDragState(), CBalloon::kDragStarted);
    release();
}

TEST_F(PadTest, DragStatesReachTheEditorThroughChangeMessages)
{
    // takeDragState returns the newest state and resets it to kDragNothingNew, so each state is
    // seen once.
    pad.setPosition(0.5f, 0.5f, 0.0f);
    EXPECT_EQ(pad.takeDragState(), CBalloon::kDragNothingNew);

    press({204.0f, 201.0f});
    EXPECT_EQ(deliveredMessages(), 1);
    EXPECT_EQ(pad.takeDragState(), CBalloon::kDragStarted);
    EXPECT_EQ(pad.takeDragState(), CBalloon::kDragNothingNew);

    dragTo({250.0f, 150.0f});
    EXPECT_EQ(deliveredMessages(), 1);
    EXPECT_EQ(pad.takeDragState(), CBalloon::kDragNothingNew);
    dragTo({250.0f, 150.0f});
    EXPECT_EQ(deliveredMessages(), 0) << "a drag that does not move the handle";

    release();
    EXPECT_EQ(deliveredMessages(), 1);
    EXPECT_EQ(pad.takeDragState(), CBalloon::kDragEnded);
    EXPECT_EQ(pad.takeDragState(), CBalloon::kDragNothingNew);

    // Press and release before the editor looks: it sees only the end.
    press({250.0f, 150.0f});
    release();
    EXPECT_EQ(deliveredMessages(), 1);
    EXPECT_EQ(pad.takeDragState(), CBalloon::kDragEnded);
}

TEST_F(PadTest, FlashFadesInFiftyMillisecondStepsAndRestarts)
{
    // The pixel is sampled at the top edge, in the middle, before each timer step. The expected
    // accent alpha falls by 0.2 a step, from 1 at tick 0 to 0 at tick 5, so the last sample serves
    // as the unflashed colour.
    const auto accent = skins.light.getSkinColour(kColourAccent);
    const juce::Point<int> onFrame(kPadWidth / 2, 1);
    std::vector<juce::Colour> seen;
    for (int tick = 0; tick <= 5; ++tick)
    {
        seen.push_back(paintedImage(pad).getPixelAt(onFrame.x, onFrame.y));
        pad.timerCallback();
    }
    const auto unflashed = seen.back();
    EXPECT_FALSE(coloursNear(unflashed, accent, 20));
    for (int tick = 0; tick <= 5; ++tick)
        EXPECT_TRUE(coloursNear(seen[static_cast<size_t>(tick)],
                                unflashed.overlaidWith(accent.withAlpha(1.0f - 0.2f * static_cast<float>(tick)))))
            << "tick " << tick;

    pad.startFlash(true);
    pad.timerCallback();
    pad.timerCallback();
    // Restarting two steps into a fade shows the full accent at once; startFlash(false) removes
    // it.
    pad.startFlash(true);
    EXPECT_TRUE(coloursNear(paintedImage(pad).getPixelAt(onFrame.x, onFrame.y), accent));
    pad.startFlash(false);
    EXPECT_TRUE(coloursNear(paintedImage(pad).getPixelAt(onFrame.x, onFrame.y), unflashed));
}

TEST_F(PadTest, PaintingShowsHandleCentreLinkLineAndHighlightedCaptionsInBothSkins)
{
    for (const int scheme : {0, 1})
    {
        auto& skin = skins.skin(scheme);
        pad.setLookAndFeel(&skin);
        pad.startFlash(false);
        pad.setPosition(0.6f, 0.6f, 0.0f);
        const auto handleCentre = centre();
        // (350,153) is timbre (350 − 10)/388 ≈ 0.876 and pitch 1 − (153 − 10)/383 ≈ 0.627, a
        // difference of about 0.25, so it lies on the line of offset 0.25. (100,304) gives about
        // 0.232 for both, which puts it on the diagonal.
        const juce::Point<int> nearPadCentre(224, 206);
        const juce::Point<int> onDiagonal(100, 304);
        const juce::Point<int> onOffsetLine(350, 153);

        pad.setLink(false, 0.0f);
        const auto unlinked = paintedImage(pad);
        pad.setLink(true, 0.0f);
        const auto linkedOnDiagonal = paintedImage(pad);
        pad.setLink(true, 0.25f);
        const auto linkedWithOffset = paintedImage(pad);

        EXPECT_TRUE(coloursNear(unlinked.getPixelAt(handleCentre.x, handleCentre.y), skin.getSkinColour(kColourHandle), 12));
        const auto padFill = skin.getSkinColour(kColourPadFill);
        const float b = padFill.getBrightness();
        // Near the centre, the fill is expected brightened five sixths of the way toward full
        // brightness.
        EXPECT_TRUE(coloursNear(unlinked.getPixelAt(nearPadCentre.x, nearPadCentre.y),
                                padFill.withBrightness(b + 5.0f / 6.0f * (1.0f - b))))
            << "scheme " << scheme;

        // A link line counts as drawn where it lowers a pixel's brightness by more than 0.02; the
        // offset line must leave the diagonal's pixel as it was.
        const auto darker = [](juce::Colour a, juce::Colour b) { return a.getBrightness() + 0.02f < b.getBrightness(); };
        EXPECT_TRUE(darker(linkedOnDiagonal.getPixelAt(onDiagonal.x, onDiagonal.y), unlinked.getPixelAt(onDiagonal.x, onDiagonal.y)));
        EXPECT_TRUE(darker(linkedWithOffset.getPixelAt(onOffsetLine.x, onOffsetLine.y), unlinked.getPixelAt(onOffsetLine.x, onOffsetLine.y)));
        EXPECT_TRUE(coloursNear(linkedWithOffset.getPixelAt(onDiagonal.x, onDiagonal.y), unlinked.getPixelAt(onDiagonal.x, onDiagonal.y), 1));

        const juce::Rectangle<int> timbreCaption(kPadWidth / 2, 0, kPadWidth / 2, 45);
        const juce::Rectangle<int> pitchCaption(0, kPadHeight / 2, 45, kPadHeight / 2);
        // Counts pixels whose chosen channel, 0 for red or 2 for blue, exceeds each of the other
        // two by more than 60.
        const auto countTinted = [](const juce::Image& image, juce::Rectangle<int> area, int channel) {
            int count = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                {
                    const auto p = image.getPixelAt(x, y);
                    const int rgb[] = {p.getRed(), p.getGreen(), p.getBlue()};
                    count += rgb[channel] > rgb[(channel + 1) % 3] + 60 && rgb[channel] > rgb[(channel + 2) % 3] + 60 ? 1 : 0;
                }
            return count;
        };
        EXPECT_EQ(countTinted(unlinked, timbreCaption, 0), 0);
        EXPECT_EQ(countTinted(unlinked, pitchCaption, 2), 0);
        // These checks pair setHighlight(1, true, 0) with a red timbre caption and setHighlight(0,
        // true, 1) with a blue pitch caption.
        pad.setHighlight(1, true, 0);
        pad.setHighlight(0, true, 1);
        pad.setLink(false, 0.0f);
        const auto highlighted = paintedImage(pad);
        EXPECT_GT(countTinted(highlighted, timbreCaption, 0), 40) << "red timbre caption, scheme " << scheme;
        EXPECT_GT(countTinted(highlighted, pitchCaption, 2), 40) << "blue pitch caption, scheme " << scheme;
        EXPECT_EQ(countTinted(highlighted, pitchCaption, 0), 0);
        pad.setHighlight(0, false, 0);
        pad.setHighlight(1, false, 0);
    }
}

TEST_F(PadTest, NothingIsPaintedWithoutASkin)
{
    pad.setLookAndFeel(nullptr);
    const auto image = paintedImage(pad);
    // With no look and feel set, every pixel stays exactly transparent black.
    EXPECT_EQ(countPixelsNear(image, image.getBounds(), juce::Colours::transparentBlack, 0), kPadWidth * kPadHeight);
}

TEST_F(PadTest, LouderInputShowsALargerHalfTransparentDiscWithAnOpaqueCore)
{
    for (const int scheme : {0, 1})
    {
        auto& skin = skins.skin(scheme);
        pad.setLookAndFeel(&skin);
        pad.startFlash(false);
        const auto orange = skin.getSkinColour(kColourHandle);

        pad.setPosition(0.7f, 0.7f, 0.0f);
        const auto c = centre();
        const auto quiet = paintedImage(pad);
        pad.setPosition(0.7f, 0.7f, 1.0f);
        ASSERT_EQ(centre(), c);
        // Level 1 doubles the side to 40 around the same centre.
        EXPECT_EQ(handle.getWidth(), 40);
        const auto loud = paintedImage(pad);

        const auto under = quiet.getPixelAt(c.x + 15, c.y);
        EXPECT_TRUE(coloursNear(loud.getPixelAt(c.x, c.y), orange, 12)) << "scheme " << scheme;
        // 15 pixels right of the centre lies inside the larger disc but outside the base handle,
        // and it must show the quiet image blended halfway with the handle colour.
        EXPECT_TRUE(coloursNear(loud.getPixelAt(c.x + 15, c.y), under.interpolatedWith(orange, 0.5f), 12))
            << "scheme " << scheme;
    }
}
