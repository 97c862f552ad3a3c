/*
 * Checks the plug-in editor's window through EditorWindowRig, which owns the processor as
 * rig.plugin, opens a CLumoraPluginEditor on it and hands out each child control. The tests fix
 * exact child bounds at the default size and after resizes. They also check that the window size
 * round-trips through the processor's uiWidth and uiHeight, and that the resize corner keeps its
 * limits. Further tests cover the stacking and visibility of the about and warning pages, the
 * controls' first values and texts, and the skin picked from the processor's colourScheme. Sizes
 * and pixels are compared exactly, so any layout change must update these tables.
 */
#include "tests/editor/window/EditorWindowRig.h"

#include "editor/CvnlLookAndFeel.h"
#include "editor/CvnlLookAndFeel2.h"
#include "editor/LayoutConstants.h"

namespace
{
using Rect = juce::Rectangle<int>;

TEST(EditorWindowLayout, DefaultSizePlacesEveryChild)
{
    EditorWindowRig rig;
    CLumoraPluginEditor& editor = rig.open();
    // Every rectangle in the table below assumes the 580 x 508 default, so the ASSERT stops the
    // table from being checked against any other size.
    ASSERT_EQ(editor.getBounds(), Rect(0, 0, 580, 508));

    const struct
    {
        const char* what;
        // Held by reference, so each row compares the rig's live control.
        juce::Component& component;
        Rect bounds;
    } expected[] = {
        {"pad", rig.pad(), {86, 44, 408, 403}},
        {"pitch slider", rig.pitchSlider(), {54, 44, 24, 403}},
        {"timbre slider", rig.timbreSlider(), {86, 12, 408, 24}},
        {"link switch", rig.linkSwitch(), {12, 12, 66, 24}},
        {"timbre box", rig.timbreBox(), {502, 12, 66, 24}},
        {"pitch box", rig.pitchBox(), {12, 455, 66, 24}},
        {"pitch unit", rig.pitchUnitButton(), {57, 456, 26, 24}},
        {"timbre unit", rig.timbreUnitButton(), {547, 13, 26, 24}},
        {"input menu", rig.inputMenu(), {502, 44, 66, 36}},
        {"preset menu", rig.presetMenu(), {502, 411, 66, 36}},
        {"title", rig.titleButton(), {127, 455, 326, 41}},
        {"skin group", rig.skinGroup(), {502, 339, 66, 64}},
        {"light toggle", rig.skinToggle(0), {505, 355, 66, 24}},
        {"dark toggle", rig.skinToggle(1), {505, 371, 66, 24}},
        {"about page", rig.aboutPage(), {0, 0, 580, 508}},
        {"warning page", rig.warningPage(), {0, 0, 580, 508}},
        {"resize corner", rig.resizeCorner(), {564, 492, 16, 16}},
    };
    // The name goes into the failure message so that a mismatch says which control moved.
    for (const auto& e : expected)
        EXPECT_EQ(e.component.getBounds(), e.bounds) << e.what;
}

// The pad keeps 86 px left and right, 44 px above and 61 px below, so at 464 x 250 it is 464 - 172
// = 292 wide and 250 - 105 = 145 high. The title sits 8 px under the pad at four fifths of its
// width, centred on it: 292 x 0.8 = 233.6 rounds to 234, starting at 86 + (292 - 234) / 2 = 115.
TEST(EditorWindowLayout, PadAndTitleFollowTheWindowSize)
{
    const struct
    {
        int width;
        int height;
        Rect pad;
        Rect title;
    } cases[] = {
        // The smallest window the corner allows.
        {464, 250, {86, 44, 292, 145}, {115, 197, 234, 41}},
        // The largest.
        {1024, 768, {86, 44, 852, 663}, {171, 715, 682, 41}},
        // A stored size below the limits is shown as it is; a pad of 48 px still
        // gets four fifths of its width, one of 47 px all but 10 px.
        {220, 200, {86, 44, 48, 95}, {91, 147, 38, 41}},
        {219, 200, {86, 44, 47, 95}, {91, 147, 37, 41}},
    };
    // One editor is reused, so each case also shows that a layout is redone from whatever size
    // came before.
    EditorWindowRig rig;
    CLumoraPluginEditor& editor = rig.open();
    for (const auto& c : cases)
    {
        editor.setSize(c.width, c.height);
        EXPECT_EQ(rig.pad().getBounds(), c.pad) << c.width << " x " << c.height;
        EXPECT_EQ(rig.titleButton().getBounds(), c.title) << c.width << " x " << c.height;
        EXPECT_EQ(rig.resizeCorner().getBounds(), Rect(c.width - 16, c.height - 16, 16, 16));
        // The preset menu's bottom and the sliders' lengths track the pad, so they are checked
        // against the case's pad rather than against fixed numbers.
        EXPECT_EQ(rig.presetMenu().getBottom(), c.pad.getBottom());
        EXPECT_EQ(rig.pitchSlider().getHeight(), c.pad.getHeight());
        EXPECT_EQ(rig.timbreSlider().getWidth(), c.pad.getWidth());
    }
}

TEST(EditorWindowLayout, StoredSizeIsTakenUnclippedAndEverySizeIsStoredBack)
{
    EditorWindowRig rig;
    // 1200 x 200 lies beyond the corner's limits of at most 1024 wide and at least 250 high, yet
    // the editor is expected to open at exactly this size.
    rig.plugin.uiWidth = 1200;
    rig.plugin.uiHeight = 200;
    CLumoraPluginEditor& editor = rig.open();
    EXPECT_EQ(editor.getWidth(), 1200);
    EXPECT_EQ(editor.getHeight(), 200);

    // A plain setSize, with no corner gesture, is enough to write the size back to the processor.
    editor.setSize(700, 600);
    EXPECT_EQ(rig.plugin.uiWidth, 700);
    EXPECT_EQ(rig.plugin.uiHeight, 600);
}

TEST(EditorWindowLayout, CornerResizesWithinTheLimits)
{
    EditorWindowRig rig;
    CLumoraPluginEditor& editor = rig.open();
    MouseGesture corner(rig.resizeCorner());
    // The press lands 8 px inside the 16 px corner and the drag moves 1000 px each way, far past
    // both limits.
    corner.press(8.0f, 8.0f);
    corner.drag(1008.0f, 1008.0f);
    corner.release(1008.0f, 1008.0f);
    // The aspect ratio of 580 x 508 holds up to the height limit.
    EXPECT_EQ(editor.getHeight(), 768);
    // 768 x 580 / 508 = 876.9, which rounds to 877.
    EXPECT_EQ(editor.getWidth(), 877);
    EXPECT_EQ(rig.plugin.uiWidth, 877);
    EXPECT_EQ(rig.plugin.uiHeight, 768);
}

TEST(EditorWindowLayout, AboutPageCoversTheWindowAtEveryOpening)
{
    EditorWindowRig rig;
    rig.open();
    EXPECT_TRUE(rig.aboutPage().isVisible());
    EXPECT_FALSE(rig.warningPage().isVisible());
    // Pages lie above every control but the corner; the warning page above the about page.
    juce::Component& editor = *rig.editor;
    // The child index is the stacking order: a higher index is painted later and lies on top.
    EXPECT_GT(editor.getIndexOfChildComponent(&rig.aboutPage()), editor.getIndexOfChildComponent(&rig.pad()));
    EXPECT_GT(editor.getIndexOfChildComponent(&rig.warningPage()), editor.getIndexOfChildComponent(&rig.aboutPage()));
    EXPECT_EQ(editor.getIndexOfChildComponent(&rig.resizeCorner()), editor.getNumChildComponents() - 1);
}

TEST(EditorWindowLayout, WarningPageShowsWhileTheEngineHasFailed)
{
    EditorWindowRig rig;
    // At 8000 Hz the engine reports failure, which the ASSERT confirms before the editor opens.
    rig.plugin.setPlayConfigDetails(1, 1, 8000.0, 512);
    rig.plugin.prepareToPlay(8000.0, 512);
    ASSERT_TRUE(rig.plugin.isEngineFailed());
    CLumoraPluginEditor& editor = rig.open();
    EXPECT_TRUE(rig.warningPage().isVisible());
    // It covers the controls even when the about page is gone.
    rig.aboutPage().setVisible(false);
    // (66, 245) lies inside the pitch slider at the default layout, yet no parameter is found
    // there while the warning page is visible.
    EXPECT_EQ(editor.getParameterIndexAtPoint(66, 245), -1);

    // A later working rate hides it at the next layout, not before.
    rig.plugin.prepareToPlay(44100.0, 512);
    ASSERT_FALSE(rig.plugin.isEngineFailed());
    EXPECT_TRUE(rig.warningPage().isVisible());
    // Changing the size forces a layout, which is when the page's visibility is read again.
    editor.setSize(600, 500);
    EXPECT_FALSE(rig.warningPage().isVisible());

    rig.plugin.prepareToPlay(8000.0, 512);
    editor.setSize(610, 500);
    EXPECT_TRUE(rig.warningPage().isVisible());
    // This pairs the last prepareToPlay before the rig is torn down.
    rig.plugin.releaseResources();
}

TEST(EditorWindowLayout, ControlsStartInSemitonesWithTheProcessorsValues)
{
    EditorWindowRig rig;
    // Parameter 0 at 0.75 maps onto -12 to +12 semitones as -12 + 24 x 0.75 = +6. The timbre
    // controls are expected to show the same value.
    rig.plugin.setParameter(0, 0.75f);
    rig.open();
    EXPECT_EQ(rig.pitchUnitButton().getButtonText(), "st");
    EXPECT_EQ(rig.timbreUnitButton().getButtonText(), "st");
    EXPECT_TRUE(rig.pitchUnitButton().getToggleState());
    EXPECT_EQ(rig.pitchBox().getText(), " +6.00");
    EXPECT_EQ(rig.timbreBox().getText(), " +6.00");
    EXPECT_EQ(rig.pitchBox().getTooltip(),
              "enter pitch factor in semitones (-12 to +12)\nclick st to switch to percent");
    EXPECT_EQ(rig.timbreBox().getTooltip(),
              "enter formant shift in semitones (-12 to +12)\nclick st to switch to percent");
    EXPECT_NEAR(rig.pitchSlider().getValue(), 0.75, 1e-6);
    EXPECT_NEAR(rig.timbreSlider().getValue(), 0.75, 1e-6);
    EXPECT_TRUE(rig.linkSwitch().isOn());
    EXPECT_EQ(rig.inputMenu().getSelectedId(), 4);
    EXPECT_EQ(rig.titleButton().getTooltip(), "about...");
    EXPECT_EQ(rig.inputMenu().getTooltip(), "select frequency range of input audio to ensure best formant shifting "
                                            "quality\nOnly active when formant and pitch are unlinked.");
}

TEST(EditorWindowLayout, SkinOfTheStoredColourScheme)
{
    // Scheme 7 is expected to get the light skin, as 0 does; only 1 is expected to pick the dark
    // one.
    for (int scheme : {0, 1, 7})
    {
        EditorWindowRig rig;
        rig.plugin.colourScheme = scheme;
        CLumoraPluginEditor& editor = rig.open();
        const bool dark = scheme == 1;
        EXPECT_EQ(dynamic_cast<CvnlLookAndFeel2*>(&editor.getLookAndFeel()) != nullptr, dark) << scheme;
        EXPECT_EQ(rig.skinToggle(1).getToggleState(), dark) << scheme;
        EXPECT_EQ(rig.skinToggle(0).getToggleState(), !dark) << scheme;
        // The window's own wash: the skin's background in the middle.
        const juce::Image image = paintToImage(editor);
        // (290, 254) is the centre of the 580 x 508 window.
        EXPECT_EQ(image.getPixelAt(290, 254), juce::Colour(dark ? 0xFF555555 : 0xFFFFFFFF)) << scheme;
    }
}

TEST(EditorWindowLayout, EdgesShadeTowardsTheBorder)
{
    EditorWindowRig rig;
    CLumoraPluginEditor& editor = rig.open();
    const juce::Image image = paintToImage(editor);
    const juce::Colour edge(0xFFF3F3F3);
    // One point sits at the middle of each edge, and the red channel may differ by 3 to allow for
    // the shading.
    for (const auto& p : {juce::Point<int>{290, 0}, {0, 254}, {579, 254}, {290, 507}})
    {
        const juce::Colour c = image.getPixelAt(p.x, p.y);
        EXPECT_NEAR(c.getRed(), edge.getRed(), 3) << p.toString();
        EXPECT_EQ(c.getAlpha(), 255);
    }
    // 40 px in from the top and from the left, the shading has faded to the plain white
    // background.
    EXPECT_EQ(image.getPixelAt(290, 40), juce::Colour(0xFFFFFFFF));
    EXPECT_EQ(image.getPixelAt(40, 254), juce::Colour(0xFFFFFFFF));
}

TEST(EditorWindowLayout, TitleKeepsTheColourOfItsFirstSkin)
{
    EditorWindowRig rig;
    rig.plugin.colourScheme = 1;
    rig.open();
    // The skin switches to light after opening dark; sendNotificationSync makes the change run
    // before the checks.
    rig.skinToggle(0).setToggleState(true, juce::sendNotificationSync);
    // The title keeps the text colour set for the first skin, in both toggle states.
    EXPECT_EQ(rig.titleButton().findColour(juce::TextButton::textColourOnId), juce::Colour(0xAF808080));
    EXPECT_EQ(rig.titleButton().findColour(juce::TextButton::textColourOffId), juce::Colour(0xAF808080));
}
} // namespace
