/*
 * Tests CTransparentButton under both skins. It checks that no body is ever painted, the text
 * colour rules for hover and disabled, the inset of the text area, centring, wrapping to two
 * lines, and the switch to the large skin font. A button without a skin is also checked to paint
 * nothing. ButtonProbe exposes the protected textArea and textColour through using-declarations,
 * so the tests can call them directly.
 */
#include "editor/CTransparentButton.h"
#include "tests/editor/pages/PagesTestRig.h"

namespace
{
// Opens the colour choice and the text area up to the test.
struct ButtonProbe : CTransparentButton
{
    using CTransparentButton::CTransparentButton;
    using CTransparentButton::textArea;
    using CTransparentButton::textColour;
};

// A distinctive colour, so painted text pixels can be matched to it channel by channel.
const juce::Colour kTextColour(0xFF2040C0);

class TransparentButtonTest : public ::testing::TestWithParam<int>
{
protected:
    // Each test starts with the parameter's skin and with kTextColour as the colour for text when
    // on.
    TransparentButtonTest()
    {
        button.setLookAndFeel(&skins.skin(GetParam()));
        button.setColour(juce::TextButton::textColourOnId, kTextColour);
    }
    // Clears the look-and-feel in the destructor body, while the button and the skins are both
    // still alive.
    ~TransparentButtonTest() override { button.setLookAndFeel(nullptr); }

    CvnlLookAndFeel& skin() { return skins.skin(GetParam()); }

    SkinPair skins;
    ButtonProbe button{"title"};
};

TEST_P(TransparentButtonTest, NeverPaintsABodyWhateverItsToggleState)
{
    button.setSize(120, 41);
    // Empty text means any ink at all would have to come from a body or a frame.
    button.setButtonText({});
    for (const bool on : {false, true})
    {
        button.setToggleState(on, juce::dontSendNotification);
        const juce::Image image = paintedImage(button);
        EXPECT_FALSE(InkProbe(image, juce::Colours::transparentBlack).inkBounds(image.getBounds())) << on;
    }
    // Both body colours are fully transparent white.
    EXPECT_EQ(button.findColour(juce::TextButton::buttonColourId), juce::Colour(0x00FFFFFFu));
    EXPECT_EQ(button.findColour(juce::TextButton::buttonOnColourId), juce::Colour(0x00FFFFFFu));
}

TEST_P(TransparentButtonTest, TextColourFollowsHoverAndEnablement)
{
    button.setToggleState(true, juce::dontSendNotification);
    // The second argument selects hover. Without hover the text uses textColourOnId; with hover it
    // uses the skin's accent.
    EXPECT_EQ(button.textColour(skin(), false), kTextColour);
    EXPECT_EQ(button.textColour(skin(), true), skin().getSkinColour(kColourAccent));

    button.setEnabled(false);
    // When disabled, the alpha is halved whether hovered or not.
    const juce::Colour halfAlpha = kTextColour.withMultipliedAlpha(0.5f);
    EXPECT_EQ(button.textColour(skin(), false), halfAlpha);
    EXPECT_EQ(button.textColour(skin(), true), halfAlpha);
}

TEST_P(TransparentButtonTest, PaintsItsTextInTheTextColourAtHalfAlphaWhenDisabled)
{
    button.setSize(120, 41);
    button.setButtonText("Lumora Pitch");
    for (const bool enabled : {true, false})
    {
        button.setEnabled(enabled);
        const juce::Image image = paintedImage(button);
        // The pixel with the highest alpha stands for the text's full colour, since anti-aliased
        // edges are fainter.
        int strongestAlpha = 0;
        juce::Colour strongest;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt(x, y).getAlpha() > strongestAlpha)
                {
                    strongest = image.getPixelAt(x, y);
                    strongestAlpha = strongest.getAlpha();
                }
        // Disabled text should peak near 255 * 0.5 = 127.5, that is, 128.
        EXPECT_NEAR(strongestAlpha, enabled ? 255 : 128, 1) << enabled;
        EXPECT_NEAR(strongest.getRed(), kTextColour.getRed(), 2);
        EXPECT_NEAR(strongest.getGreen(), kTextColour.getGreen(), 2);
        EXPECT_NEAR(strongest.getBlue(), kTextColour.getBlue(), 2);
    }
}

TEST_P(TransparentButtonTest, TextAreaKeepsAtMostTwoPixelsFreeAboveAndBelow)
{
    struct Case
    {
        int height;
        int indent;
    };
    // 0.3 of the height, halves to even, at most 2: 5 px gives 1.5 and so 2.
    for (const Case c : {Case{5, 2}, Case{24, 2}, Case{3, 1}, Case{1, 0}, Case{41, 2}})
    {
        button.setSize(50, c.height);
        EXPECT_EQ(button.textArea(), juce::Rectangle<int>(0, c.indent, 50, c.height - 2 * c.indent)) << c.height;
    }
}

TEST_P(TransparentButtonTest, ShortTextIsCentredInsideTheTextArea)
{
    button.setSize(120, 24);
    button.setButtonText("%");
    const juce::Image image = paintedImage(button);

    const auto ink = InkProbe(image, juce::Colours::transparentBlack).inkBounds(image.getBounds());
    ASSERT_TRUE(ink);
    // At height 24 the text area spans rows 2 to 22, and the glyph's ink must stay inside it.
    EXPECT_GE(ink->getY(), 2);
    EXPECT_LE(ink->getBottom(), 22);
    EXPECT_NEAR(ink->getCentreX(), 60, 2);
    EXPECT_NEAR(ink->getCentreY(), 12, 3);
}

TEST_P(TransparentButtonTest, LongTextWrapsOntoTwoLinesAtMost)
{
    button.setButtonText("select frequency range of input audio to ensure best formant shifting quality");
    button.setSize(90, 80);
    const juce::Image image = paintedImage(button);

    // The long text at 90 x 80 yields exactly two bands of inked rows, so it wraps and stops at
    // the second line.
    EXPECT_EQ(InkProbe(image, juce::Colours::transparentBlack).inkRowBands(), 2);
}

TEST_P(TransparentButtonTest, FontHeightSelectsTheLargeSkinFont)
{
    button.setSize(326, 41);
    button.setButtonText("Lumora Pitch");
    const auto inkHeight = [this] {
        const juce::Image image = paintedImage(button);
        // Dereferences the optional directly, relying on the text always producing ink.
        return InkProbe(image, juce::Colours::transparentBlack).inkBounds(image.getBounds())->getHeight();
    };
    const int small = inkHeight();

    // Height 32 matches the skin's large font, so the glyphs should grow by more than half.
    button.setFontHeight(32);

    EXPECT_GT(inkHeight(), small * 3 / 2);
}

INSTANTIATE_TEST_SUITE_P(Skins, TransparentButtonTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "light" : "dark"; });

TEST(TransparentButtonWithoutSkin, PaintsNothing)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // No skin is set, so the button falls back to the default look-and-feel, under which even its
    // text leaves no ink.
    CTransparentButton button("title");
    button.setButtonText("Lumora Pitch");
    button.setSize(120, 41);

    const juce::Image image = paintedImage(button);

    EXPECT_FALSE(InkProbe(image, juce::Colours::transparentBlack).inkBounds(image.getBounds()));
}
} // namespace
