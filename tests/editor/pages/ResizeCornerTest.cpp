/*
 * Tests CvnlResizeableCornerComp. It covers the triangular hit area, drags that resize a target
 * while keeping its top-left fixed, the aspect ratio kept unless Ctrl is held, and clamping to a
 * constrainer's limits. It also covers a start with zero height, the constrainer's start and end
 * notifications, a target deleted mid-drag, painting through the look-and-feel and the cursor.
 * Each drag sends a press, one drag event and a release straight to the component through the
 * fixture's drag helper.
 */
#include "editor/CvnlResizeableCornerComp.h"
#include "editor/LayoutConstants.h"
#include "tests/editor/pages/PagesTestRig.h"

#include <memory>
#include <vector>

namespace
{
// The editor's limits, counting the calls that open and close a resize.
struct CountingConstrainer : juce::ComponentBoundsConstrainer
{
    // Uses the editor's own size limits, so the clamped results match the real editor.
    CountingConstrainer()
    {
        setSizeLimits(kEditorSizeLimits.minWidth, kEditorSizeLimits.minHeight, kEditorSizeLimits.maxWidth,
                      kEditorSizeLimits.maxHeight);
    }
    // Counts calls so the tests can check that one drag opens and closes exactly one resize.
    void resizeStart() override { ++starts; }
    void resizeEnd() override { ++ends; }
    int starts = 0;
    int ends = 0;
};

struct RecordingLookAndFeel : juce::LookAndFeel_V4
{
    // Records the size passed in instead of drawing, so the test can check how many calls were
    // made and with what size.
    void drawCornerResizer(juce::Graphics&, int w, int h, bool, bool) override { drawn.push_back({w, h}); }
    std::vector<juce::Point<int>> drawn;
};

class ResizeCornerTest : public ::testing::Test
{
protected:
    // A press on the corner, then a drag by (dx, dy) from where it was pressed.
    void drag(CvnlResizeableCornerComp& corner, int dx, int dy, bool ctrl)
    {
        // Ctrl is added only when requested; every event also carries the left button.
        const juce::ModifierKeys mods(juce::ModifierKeys::leftButtonModifier
                                      | (ctrl ? juce::ModifierKeys::ctrlModifier : 0));
        const juce::Point<float> down(8.0f, 8.0f);
        // The drag position is the press point plus (dx, dy), so the resize sees exactly that
        // offset.
        const juce::Point<float> now = down + juce::Point<float>(static_cast<float>(dx), static_cast<float>(dy));
        corner.mouseDown(mouseEventOn(corner, down, down, mods));
        corner.mouseDrag(mouseEventOn(corner, down, now, mods));
        corner.mouseUp(mouseEventOn(corner, down, now, mods));
    }

    // Members are built in declaration order, so JUCE is initialised before target exists and shut
    // down after it is gone.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Component target;
    CountingConstrainer limits;
};

// One drag scenario: its label, whether the constrainer is attached, whether Ctrl is held, the
// drag offset and the size expected afterwards.
struct DragCase
{
    const char* what;
    bool withLimits;
    bool ctrl;
    int dx;
    int dy;
    int expectedWidth;
    int expectedHeight;
};

class ResizeCornerDragTest : public ResizeCornerTest, public ::testing::WithParamInterface<DragCase>
{
};

TEST(ResizeCornerHitTest, OnlyTheWidenedTriangleBelowTheDiagonalReacts)
{
    juce::ScopedJuceInitialiser_GUI juce;
    CvnlResizeableCornerComp corner(nullptr, nullptr);
    corner.setSize(16, 16);
    struct Case
    {
        int x, y;
        bool hit;
    };
    // Every listed case fits the rule x + y >= 12 on a 16 x 16 corner: (8, 4) and (0, 12) react,
    // while (8, 3) and (0, 11) do not.
    for (const Case c : {Case{15, 15, true}, Case{0, 15, true}, Case{0, 0, false}, Case{8, 4, true},
                         Case{8, 3, false}, Case{15, 0, true}, Case{0, 11, false}, Case{0, 12, true}})
        EXPECT_EQ(corner.hitTest(c.x, c.y), c.hit) << c.x << ", " << c.y;

    // A corner of zero width reacts nowhere.
    corner.setSize(0, 16);
    EXPECT_FALSE(corner.hitTest(0, 15));
}

TEST_P(ResizeCornerDragTest, GivesTheSizeAndKeepsTheTopLeftCorner)
{
    const DragCase& c = GetParam();
    target.setBounds(30, 40, kDefaultEditorWidth, kDefaultEditorHeight);
    CvnlResizeableCornerComp corner(&target, c.withLimits ? &limits : nullptr);

    drag(corner, c.dx, c.dy, c.ctrl);

    // The position (30, 40) must be unchanged; only the size follows the drag.
    EXPECT_EQ(target.getBounds(), juce::Rectangle<int>(30, 40, c.expectedWidth, c.expectedHeight)) << c.what;
}

// The start is 580 x 508; fitted to its ratio the limits become 464 x 406 to 877 x 768.
INSTANTIATE_TEST_SUITE_P(
    Drags, ResizeCornerDragTest,
    ::testing::Values(DragCase{"width leads, ratio kept", false, false, 100, 10, 680, 596},
                      DragCase{"height leads, ratio kept", false, false, 10, 100, 694, 608},
                      DragCase{"equal moves let the height lead", false, false, 50, 50, 637, 558},
                      DragCase{"Ctrl frees both sides", false, true, 100, 10, 680, 518},
                      DragCase{"within the limits", true, false, 100, 10, 680, 596},
                      DragCase{"stops at the fitted maximum", true, false, 1000, 10, 877, 768},
                      DragCase{"stops at the fitted minimum", true, false, -300, -300, 464, 406},
                      DragCase{"Ctrl: each side clamped alone", true, true, 1000, -400, 1024, 250},
                      DragCase{"Ctrl: free within the limits", true, true, -50, 60, 530, 568}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(ResizeCornerTest, AStartWithoutHeightResizesFreelyInsteadOfDividingByZero)
{
    // Keeping the ratio would divide by the starting height of 0; instead both sides follow the
    // drag, giving 100 + 50 = 150 and 0 + 20 = 20.
    target.setBounds(0, 0, 100, 0);
    CvnlResizeableCornerComp corner(&target, nullptr);

    drag(corner, 50, 20, false);

    EXPECT_EQ(target.getBounds(), juce::Rectangle<int>(0, 0, 150, 20));
}

TEST_F(ResizeCornerTest, TellsTheConstrainerWhenAResizeStartsAndEnds)
{
    target.setBounds(0, 0, kDefaultEditorWidth, kDefaultEditorHeight);
    CvnlResizeableCornerComp corner(&target, &limits);

    drag(corner, 10, 10, false);

    EXPECT_EQ(limits.starts, 1);
    EXPECT_EQ(limits.ends, 1);
}

TEST_F(ResizeCornerTest, ADeletedTargetIsLeftAlone)
{
    auto doomed = std::make_unique<juce::Component>();
    doomed->setBounds(0, 0, kDefaultEditorWidth, kDefaultEditorHeight);
    CvnlResizeableCornerComp corner(doomed.get(), &limits);
    const juce::ModifierKeys mods(juce::ModifierKeys::leftButtonModifier);
    corner.mouseDown(mouseEventOn(corner, {8, 8}, {8, 8}, mods));
    // The target is deleted after the press has opened one resize.
    doomed.reset();

    corner.mouseDrag(mouseEventOn(corner, {8, 8}, {108, 18}, mods));
    corner.mouseDown(mouseEventOn(corner, {8, 8}, {8, 8}, mods));

    // After the deletion, neither the drag nor a second press reaches the constrainer again, so
    // the count stays at 1.
    EXPECT_EQ(limits.starts, 1);
}

TEST_F(ResizeCornerTest, PaintsThroughItsLookAndFeelsCornerDrawing)
{
    RecordingLookAndFeel lookAndFeel;
    {
        // The corner lives in an inner scope, so it is destroyed before the look-and-feel it
        // points to.
        CvnlResizeableCornerComp corner(&target, nullptr);
        corner.setLookAndFeel(&lookAndFeel);
        corner.setSize(16, 16);
        paintedImage(corner);
        corner.setLookAndFeel(nullptr);
    }
    ASSERT_EQ(lookAndFeel.drawn.size(), 1u);
    // A single paint passes the full 16 x 16 size to drawCornerResizer.
    EXPECT_EQ(lookAndFeel.drawn[0], juce::Point<int>(16, 16));
}

TEST_F(ResizeCornerTest, ShowsTheCornerResizeCursor)
{
    CvnlResizeableCornerComp corner(&target, nullptr);
    EXPECT_EQ(corner.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::BottomRightCornerResizeCursor));
}
} // namespace
