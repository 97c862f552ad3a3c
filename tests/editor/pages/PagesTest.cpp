/*
 * Checks the two overlay pages, the about page and the sample-rate warning, along with the logo
 * they share. Some tests read each page's attributed text, its component setup and its reaction to
 * a double-click. The rest paint whole pages and measure the pixels. For painting, the
 * parameterised fixture puts the light or dark skin on a page, sizes it, renders it with
 * paintedImage and then removes the skin. InkProbe then finds where pixels differ from the
 * expected wash colour. Every test builds a ScopedJuceInitialiser_GUI before any component.
 */
#include "editor/CAboutPage.h"
#include "editor/CSampleFreqWarningPage.h"
#include "editor/LayoutConstants.h"
#include "editor/LumoraLogo.h"
#include "editor/OverlayPage.h"
#include "plugin/LumoraIdentity.h"
#include "tests/editor/pages/PagesTestRig.h"

#include <cstring>

namespace
{
// Checks the attribute at index: its range length, font height and boldness, and that it is not
// italic. The ASSERT ends only this helper when the index is out of range, so getAttribute is
// never reached with a bad index.
void expectRun(const juce::AttributedString& text, int index, int length, float height, bool bold)
{
    ASSERT_GT(text.getNumAttributes(), index);
    const auto& run = text.getAttribute(index);
    EXPECT_EQ(run.range.getLength(), length) << index;
    EXPECT_FLOAT_EQ(run.font.getHeight(), height) << index;
    EXPECT_EQ(run.font.isBold(), bold) << index;
    EXPECT_FALSE(run.font.isItalic()) << index;
}

// The build text depends on pointer width: 8-byte pointers expect "64 bit" and anything else "32
// bit", so one expectation fits either build.
juce::String expectedBuild()
{
    return sizeof(void*) == 8 ? "1107 (64 bit)" : "1107 (32 bit)";
}

// The first run covers the whole first line, including its newline, in bold. The second run covers
// the 11 characters after it in regular weight, and both runs are 15 pt.
TEST(AboutPageText, NameVersionBuildAndDateInFifteenPointType)
{
    juce::ScopedJuceInitialiser_GUI juce;
    CAboutPage page;
    const juce::AttributedString& title = page.getTitleText();
    const juce::String firstLine = juce::String(LumoraIdentity::kName) + " V" + LumoraIdentity::kVersionString +
                                   " Build: " + expectedBuild() + "\n";

    EXPECT_EQ(title.getText(), firstLine + "Oct 30 2014");
    ASSERT_EQ(title.getNumAttributes(), 2);
    expectRun(title, 0, firstLine.length(), 15.0f, true);
    expectRun(title, 1, 11, 15.0f, false);
    EXPECT_EQ(title.getJustification(), juce::Justification(juce::Justification::centred));
}

TEST(AboutPageText, CreditsAndNoticeLine)
{
    juce::ScopedJuceInitialiser_GUI juce;
    CAboutPage page;

    EXPECT_EQ(page.getCreditsText().getText(), "Used Technology:\nlumora Pro\nJUCE");
    // The credits text is a single 11 pt regular run over all its characters.
    expectRun(page.getCreditsText(), 0, page.getCreditsText().getText().length(), 11.0f, false);
    EXPECT_EQ(page.getCreditsText().getJustification(), juce::Justification(juce::Justification::centred));

    const juce::String notice = page.getNoticeText().getText();
    EXPECT_TRUE(notice.isNotEmpty());
    // The notice must fit on one line: it is not empty and holds no newline, inside one 13 pt run.
    EXPECT_FALSE(notice.containsChar('\n'));
    expectRun(page.getNoticeText(), 0, notice.length(), 13.0f, false);
    EXPECT_EQ(page.getNoticeText().getJustification(), juce::Justification(juce::Justification::centred));
}

TEST(WarningPageText, AsksForARateAboveTheEnginesMinimumOnTwoLines)
{
    juce::ScopedJuceInitialiser_GUI juce;
    CSampleFreqWarningPage page;
    const juce::AttributedString& warning = page.getWarningText();

    // The two lines are set by an explicit newline, and the single 24 pt run also covers the
    // trailing newline.
    EXPECT_EQ(warning.getText(), "Please choose a sampling frequency \nabove 11025Hz\n");
    ASSERT_EQ(warning.getNumAttributes(), 1);
    expectRun(warning, 0, warning.getText().length(), 24.0f, false);
    EXPECT_EQ(warning.getJustification(), juce::Justification(juce::Justification::centred));
}

// The pages are children of the plug-in's window: their wash lets the controls
// show through whether or not the desktop can show transparent windows.
TEST(PageSetUp, TooltipFocusAndOpacity)
{
    juce::ScopedJuceInitialiser_GUI juce;
    CAboutPage about;
    CSampleFreqWarningPage warning;

    // Both pointers are cast to juce::Component* so that the braced list has one element type for
    // the loop.
    for (juce::Component* page : {static_cast<juce::Component*>(&about), static_cast<juce::Component*>(&warning)})
    {
        // The cast needs each page to derive from juce::SettableTooltipClient; otherwise it yields
        // null.
        EXPECT_EQ(dynamic_cast<juce::SettableTooltipClient*>(page)->getTooltip(), "double-click me to return to plugin");
        EXPECT_TRUE(page->isFocusContainer());
        EXPECT_FALSE(page->isOpaque());
    }
}

TEST(PageMouse, ADoubleClickAnywhereHidesEitherPage)
{
    juce::ScopedJuceInitialiser_GUI juce;
    CAboutPage about;
    CSampleFreqWarningPage warning;
    for (juce::Component* page : {static_cast<juce::Component*>(&about), static_cast<juce::Component*>(&warning)})
    {
        page->setBounds(0, 0, kDefaultEditorWidth, kDefaultEditorHeight);
        page->setVisible(true);
        // The handler is called directly at (570, 10), near the top-right corner of the default
        // page, so hit testing plays no part. The event carries a click count of 2.
        page->mouseDoubleClick(mouseEventOn(*page, {570, 10}, {570, 10}, {}, 2));
        EXPECT_FALSE(page->isVisible());
    }
}

TEST(Logo, EachCallParsesADrawableOfItsOwnFromTheStoredSvg)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // The stored size must equal strlen, so the data has no NUL before its end and the size leaves
    // out the terminator.
    EXPECT_EQ(LumoraLogo::svgDataSize, static_cast<int>(std::strlen(LumoraLogo::svgData)));
    EXPECT_TRUE(juce::String(LumoraLogo::svgData).trimStart().startsWith("<svg"));

    const auto first = LumoraLogo::createDrawable();
    const auto second = LumoraLogo::createDrawable();

    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Distinct pointers show that each call returns a new parse rather than one shared drawable.
    EXPECT_NE(first.get(), second.get());
    EXPECT_FALSE(first->getDrawableBounds().isEmpty());
}

TEST(PageWithoutSkin, PaintsNoWash)
{
    juce::ScopedJuceInitialiser_GUI juce;
    CAboutPage page;
    page.setSize(kDefaultEditorWidth, kDefaultEditorHeight);

    const juce::Image image = paintedImage(page);

    // With no skin set, the corner pixel stays fully transparent. Ink against transparent black
    // inside the logo area shows that the logo is still drawn.
    EXPECT_TRUE(image.getPixelAt(1, 1).isTransparent());
    EXPECT_TRUE(InkProbe(image, juce::Colours::transparentBlack).inkBounds({90, 4, 400, 300}));
}

// Pages painted over the whole default window in either skin.
class OverlayPageTest : public ::testing::TestWithParam<int>
{
protected:
    // Applies the skin chosen by the test parameter, then paints. The look-and-feel is removed
    // before returning, so the page no longer refers to the fixture's skin.
    template <typename Page>
    juce::Image paintPage(Page& page, int w, int h)
    {
        page.setLookAndFeel(&skins.skin(GetParam()));
        page.setSize(w, h);
        const juce::Image image = paintedImage(page);
        page.setLookAndFeel(nullptr);
        return image;
    }

    // The skin's background at alpha 0.9, as an unpremultiplied pixel of a transparent image.
    juce::Colour wash() { return skins.skin(GetParam()).getSkinColour(kColourBackground).withAlpha(juce::uint8(229)); }

    // Holds both skins. Index 0 is named "light" and index 1 "dark" when the suite is
    // instantiated.
    SkinPair skins;
};

TEST_P(OverlayPageTest, WashesThePageInTheSkinBackgroundAtNinetyPercent)
{
    CAboutPage page;
    const juce::Image image = paintPage(page, kDefaultEditorWidth, kDefaultEditorHeight);
    // Each literal has alpha byte 0xE5, which is 229, the alpha wash() sets. The RGB is each
    // skin's background: white for light, 0x555555 for dark.
    const juce::Colour expected(GetParam() == 0 ? 0xE5FFFFFFu : 0xE5555555u);

    // Checking wash() against the literal first means a wrong colour fails here rather than as ink
    // at the corners.
    ASSERT_EQ(wash(), expected);
    // These corners are inset by one pixel inside the default 580 x 508 page.
    for (const auto corner : {juce::Point<int>(1, 1), juce::Point<int>(578, 1), juce::Point<int>(1, 506),
                              juce::Point<int>(578, 506)})
        EXPECT_FALSE(InkProbe(image, expected).isInk(corner.x, corner.y)) << corner.toString();
}

TEST_P(OverlayPageTest, AboutPageDrawsTheLogoInItsAreaAndTheTextBlocksBelow)
{
    CAboutPage page;
    const juce::Image image = paintPage(page, kDefaultEditorWidth, kDefaultEditorHeight);
    const InkProbe probe(image, wash());

    // The logo area is (90, 4, 400, 358); the text blocks start 190, 154 and 70 above the bottom.
    const auto logo = probe.inkBounds({0, 0, 580, 318});
    ASSERT_TRUE(logo);
    EXPECT_TRUE(juce::Rectangle<int>(90, 4, 400, 358).contains(*logo)) << logo->toString();
    EXPECT_GT(logo->getWidth(), 300);
    // 290 is half of the 580-pixel width.
    EXPECT_NEAR(logo->getCentreX(), 290, 2);

    // The title band runs from row 340 to 385.
    const auto title = probe.inkBounds({0, 340, 580, 45});
    ASSERT_TRUE(title);
    EXPECT_NEAR(title->getCentreX(), 290, 4);

    const auto notice = probe.inkBounds({0, 430, 580, 78});
    ASSERT_TRUE(notice);
    // The notice block starts at 508 - 70 = 438, and its ink centres 50 rows below that.
    EXPECT_NEAR(notice->getCentreY(), 438 + 50, 4);
    EXPECT_NEAR(notice->getCentreX(), 290, 4);
}

TEST_P(OverlayPageTest, WarningPageCentresItsTwoLinesUnderTheLogo)
{
    CSampleFreqWarningPage page;
    const juce::Image image = paintPage(page, kDefaultEditorWidth, kDefaultEditorHeight);
    const InkProbe probe(image, wash());

    // Below the logo the only ink is the warning, centred in (0, 318, 580, 100).
    const auto text = probe.inkBounds({0, 340, 580, 168});
    ASSERT_TRUE(text);
    // The warning's block starts at 318, and its ink centres 50 rows below, at 368.
    EXPECT_NEAR(text->getCentreY(), 318 + 50, 4);
    EXPECT_NEAR(text->getCentreX(), 290, 4);
    // More than 35 rows of ink means both lines were drawn.
    EXPECT_GT(text->getHeight(), 35);
    // The logo must still appear above the warning.
    EXPECT_TRUE(probe.inkBounds({90, 4, 400, 300}));
}

TEST_P(OverlayPageTest, ALogoOnAPageNarrowerThanItsAreaStaysCentred)
{
    CSampleFreqWarningPage page;
    // A 300-wide page is narrower than the 400-wide logo area, so the logo should centre on 150
    // rather than on the area's centre.
    const juce::Image image = paintPage(page, 300, kDefaultEditorHeight);

    const auto logo = InkProbe(image, wash()).inkBounds({0, 0, 300, 300});
    ASSERT_TRUE(logo);
    EXPECT_NEAR(logo->getCentreX(), 150, 2);
}

TEST_P(OverlayPageTest, APageTooLowForTheLogoShowsOnlyItsWash)
{
    // A bare component carries the skin, so that paintBackdrop is tested without any page-specific
    // drawing.
    juce::Component page;
    page.setLookAndFeel(&skins.skin(GetParam()));
    page.setSize(300, 140);
    const auto logo = LumoraLogo::createDrawable();
    juce::Image image(juce::Image::ARGB, 300, 140, true);
    {
        // The Graphics is scoped so that it is destroyed before the image's pixels are read.
        juce::Graphics g(image);
        OverlayPage::paintBackdrop(g, page, logo.get());
    }
    page.setLookAndFeel(nullptr);

    // On a 140-row page no pixel differs from the wash, so the logo was skipped entirely.
    EXPECT_FALSE(InkProbe(image, wash()).inkBounds(image.getBounds()));
}

// Nothing to measure in a few pixels: the sanitizer builds catch what the
// layout or the painting reads or writes out of bounds.
TEST_P(OverlayPageTest, TinyPagesLayOutAndPaintWithoutCrashingUnderTheSanitizers)
{
    CAboutPage about;
    CSampleFreqWarningPage warning;
    // Widths 0, 10 and 24 at height 40; the painted images are discarded.
    for (const int w : {0, 10, 24})
    {
        paintPage(about, w, 40);
        paintPage(warning, w, 40);
    }
}

INSTANTIATE_TEST_SUITE_P(Skins, OverlayPageTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "light" : "dark"; });
} // namespace
