/*
 * Tests the editable value box beside its slider, inside a plain component that stands in for the
 * editor window: its label settings and skin colours, the in-place text editor it opens, what
 * typed text it keeps and commits, how the wheel moves the linked slider, and how it paints when
 * idle, disabled and while editing. The fixture listens to both the box and the slider, recording
 * every committed text and counting value changes. It closes any open editor and removes the skin
 * before its members are destroyed.
 */
#include "PadTestRig.h"

#include "editor/CMyEditor.h"
#include "editor/CSlider.h"
#include "editor/CTextBox.h"
#include "editor/FactorText.h"

#include <cmath>
#include <vector>

namespace
{
// The pitch box of the default editor with its slider, inside a stand-in of the
// editor window that carries the skin.
class TextBoxTest : public ::testing::Test, public juce::Label::Listener, public CSlider::Listener
{
protected:
    TextBoxTest()
    {
        // The neighbour beside the box serves only to show that the open editor blocks other
        // components.
        window.setBounds(0, 0, 580, 508);
        window.addAndMakeVisible(box);
        window.addAndMakeVisible(neighbour);
        box.setBounds(12, 455, 66, 24);
        neighbour.setBounds(100, 455, 66, 24);
        window.setLookAndFeel(&skins.light);
        box.addListener(this);
        // The linked slider receives the box's wheel moves, and its 0 to 1 range clamps their
        // results.
        slider.setRange(0.0, 1.0, 0.000001);
        slider.addListener(this);
        box.setLinkedSlider(&slider);
    }
    ~TextBoxTest() override
    {
        // Discards any open edit first, so nothing is committed while the window goes away.
        box.hideEditor(true);
        window.setLookAndFeel(nullptr);
    }

    void labelTextChanged(juce::Label* label) override { edits.push_back(label->getText()); }
    void sliderValueChanged(CSlider*) override { ++valueChanges; }
    void sliderDragStarted(CSlider*) override {}
    void sliderDragEnded(CSlider*) override {}

    void useSkin(int scheme)
    {
        window.setLookAndFeel(&skins.skin(scheme));
    }

    void wheel(float deltaY)
    {
        juce::MouseWheelDetails details{};
        details.deltaY = deltaY;
        // Press and position coincide at (10,10), so the event counts as no drag.
        box.mouseWheelMove(mouseEventOn(box, {10.0f, 10.0f}, {10.0f, 10.0f}), details);
    }

    SkinPair skins;
    juce::Component window;
    CTextBox box{"kTbPitch", "+0.00"};
    juce::Component neighbour;
    CSlider slider{"Pitch"};
    std::vector<juce::String> edits;
    int valueChanges = 0;
};

float brightnessAt(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getBrightness();
}

// Whether some pixel of the area lies within a tolerance of a colour.
bool hasPixelNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    return countPixelsNear(image, area, colour, tolerance) > 0;
}
} // namespace

TEST_F(TextBoxTest, BoxIsEditedOnASingleClickAndTakesTheSkinsColours)
{
    EXPECT_EQ(box.getName(), "kTbPitch");
    EXPECT_EQ(box.getText(), "+0.00");
    EXPECT_EQ(box.getJustificationType(), juce::Justification::centredLeft);
    EXPECT_TRUE(box.isEditableOnSingleClick());
    EXPECT_FALSE(box.isEditableOnDoubleClick());
    // Losing focus keeps the typed text instead of discarding it.
    EXPECT_FALSE(box.doesLossOfFocusDiscardChanges());

    for (const int scheme : {0, 1})
    {
        useSkin(scheme);
        auto& skin = skins.skin(scheme);
        EXPECT_EQ(box.findColour(juce::Label::backgroundColourId), skin.getSkinColour(kColourBackground));
        EXPECT_EQ(box.findColour(juce::Label::textColourId), skin.getSkinColour(kColourText));
        EXPECT_EQ(box.findColour(juce::Label::outlineColourId), skin.getSkinColour(kColourOutline));
    }
}

TEST_F(TextBoxTest, EditorLiesOverTheBoxInsideTheWindowWithTheTextSelected)
{
    box.showEditor();
    auto* editor = dynamic_cast<CMyEditor*>(box.getCurrentTextEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(box.isBeingEdited());

    EXPECT_EQ(editor->getName(), "kTbPitch");
    EXPECT_EQ(editor->getParentComponent(), &box);
    EXPECT_FALSE(editor->isOnDesktop());
    EXPECT_EQ(editor->getScreenBounds(), box.getScreenBounds());
    EXPECT_FALSE(editor->isOpaque());
    EXPECT_EQ(editor->getText(), "+0.00");
    // All five characters of "+0.00" are selected, so typing replaces them.
    EXPECT_EQ(editor->getHighlightedRegion(), juce::Range<int>(0, 5));
    EXPECT_EQ(editor->getFont().getHeight(), 14.0f);
    EXPECT_EQ(editor->getFont().getTypefaceName(), skins.light.getMediumFont().getTypefaceName());
    EXPECT_EQ(&editor->getLookAndFeel(), &skins.light);
    // The background is compared with a fixed ARGB value, not with a skin colour.
    EXPECT_TRUE(editor->findColour(juce::TextEditor::backgroundColourId) == juce::Colour(0xFFFFA500));

    // A click elsewhere in the window ends the edit; the editor itself takes clicks.
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), &box);
    EXPECT_FALSE(editor->isCurrentlyBlockedByAnotherModalComponent());
    EXPECT_TRUE(neighbour.isCurrentlyBlockedByAnotherModalComponent());

    // Escape cancels: the text stays, no edit reaches the listener, and the modal state is gone
    // once messages are delivered.
    editor->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    deliverMessages();
    EXPECT_FALSE(box.isBeingEdited());
    EXPECT_EQ(box.getText(), "+0.00");
    EXPECT_TRUE(edits.empty());
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
}

// The host moves its window, or the window is laid out again, while the user types.
TEST_F(TextBoxTest, EditorStaysOverItsBoxWhenTheWindowOrTheBoxMoves)
{
    window.setTopLeftPosition(300, 200);
    box.showEditor();
    juce::TextEditor* editor = box.getCurrentTextEditor();
    ASSERT_NE(editor, nullptr);
    // Screen bounds are the window origin plus the box bounds: (300,200) + (12,455) gives
    // (312,655), and a box at x 20 in a window at x −40 lands at −20. The editor must follow each
    // move without being reopened.
    const struct
    {
        juce::Point<int> windowAt;
        juce::Rectangle<int> boxBounds;
        juce::Rectangle<int> onScreen;
    } moves[] = {
        {{300, 200}, {12, 455, 66, 24}, {312, 655, 66, 24}},
        {{710, 90}, {12, 455, 66, 24}, {722, 545, 66, 24}},
        {{710, 90}, {20, 430, 80, 30}, {730, 520, 80, 30}},
        {{-40, 0}, {20, 430, 80, 30}, {-20, 430, 80, 30}},
    };
    for (const auto& m : moves)
    {
        window.setTopLeftPosition(m.windowAt);
        box.setBounds(m.boxBounds);
        EXPECT_EQ(box.getScreenBounds(), m.onScreen);
        EXPECT_EQ(editor->getScreenBounds(), m.onScreen);
    }
}

TEST_F(TextBoxTest, TypedTextIsDrawnWithTheBoxInBothSkins)
{
    for (const int scheme : {0, 1})
    {
        useSkin(scheme);
        box.showEditor();
        ASSERT_NE(box.getCurrentTextEditor(), nullptr);
        box.getCurrentTextEditor()->setText("-12.00", false);
        // The selection is cleared so the text is drawn without a highlight behind it.
        box.getCurrentTextEditor()->setHighlightedRegion({});
        const auto typing = paintedImage(box);
        const auto text = box.getCurrentTextEditor()->findColour(juce::TextEditor::textColourId);
        // More than 15 pixels of the text area must lie within 60 of the editor's text colour.
        EXPECT_GT(countPixelsNear(typing, {4, 3, 58, 18}, text, 60), 15) << "scheme " << scheme;
        // The orange field of the editor fills the box.
        const auto middle = typing.getPixelAt(60, 12);
        EXPECT_GT(middle.getRed(), middle.getBlue() + 60) << "scheme " << scheme;
        box.hideEditor(true);
    }
}

// Without a screen the editor never holds the keyboard focus here, so every
// insertion ends the edit as a loss of focus would, and commits what was kept.
// The kept text then reads as the normalised value of its unit.
TEST_F(TextBoxTest, TypedPercentOrSemitonesAreAcceptedAndOtherCharactersRefused)
{
    constexpr int kPercent = 0;
    constexpr int kSemitones = 1;
    // Percent maps on a log2 scale, with 100 % at 0.5, 50 % at 0 and 200 % at 1. Semitones map
    // linearly, with 0 at 0.5 and ±12 at the ends, so "+12.00" reads as 1.
    const auto fromPercent = [](double percent) { return (std::log2(percent / 100.0) + 1.0) / 2.0; };
    const auto fromSemitones = [](double semitones) { return (semitones / 12.0 + 1.0) / 2.0; };
    const struct
    {
        const char* typed;
        const char* kept;
        int mode;
        double normalised;
    } cases[] = {
        {"75", "75", kPercent, fromPercent(75.0)},
        {"150.5", "150.5", kPercent, fromPercent(150.5)},
        {"7a5%", "75", kPercent, fromPercent(75.0)},
        {"150 %", "150", kPercent, fromPercent(150.0)},
        {"-3.5", "-3.5", kSemitones, fromSemitones(-3.5)},
        {"+12.00", "+12.00", kSemitones, 1.0},
        {"1,5", "1,5", kSemitones, fromSemitones(1.5)},
        {"-7st", "-7", kSemitones, fromSemitones(-7.0)},
        {"12.5678912", "12.56789", kSemitones, fromSemitones(12.56789)},
        {"abc", "", kSemitones, 0.5},
    };
    // Letters, spaces and % are dropped as they are inserted, and a comma is kept and read as a
    // decimal point. Digits past the fifth decimal are dropped, so "12.5678912" keeps "12.56789".
    // Text with no digits leaves an empty box, which reads as 0.5.
    for (const auto& c : cases)
    {
        // The text is reset without notification and the record cleared, so exactly one edit is
        // seen for each case.
        box.setText("+0.00", juce::dontSendNotification);
        edits.clear();
        box.showEditor();
        ASSERT_NE(box.getCurrentTextEditor(), nullptr);
        box.getCurrentTextEditor()->insertTextAtCaret(c.typed);
        deliverMessages();
        EXPECT_FALSE(box.isBeingEdited()) << c.typed;
        EXPECT_EQ(box.getText(), juce::String(c.kept)) << c.typed;
        ASSERT_EQ(edits.size(), 1u) << c.typed;
        EXPECT_EQ(edits[0], juce::String(c.kept)) << c.typed;
        // parseFactorText turns the kept text into the normalised value for the given mode.
        EXPECT_NEAR(parseFactorText(edits[0], c.mode), c.normalised, 1e-5) << c.typed;
        EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr) << c.typed;
    }
}

TEST_F(TextBoxTest, WheelMovesTheLinkedSliderByFifteenPercentPerUnitWithinItsRange)
{
    const struct
    {
        double from;
        float deltaY;
        double to;
    } steps[] = {{0.5, 0.2f, 0.53}, {0.5, -1.0f, 0.35}, {0.95, 1.0f, 1.0}, {0.1, -1.0f, 0.0}};
    // Each unit of wheel delta moves the value by 0.15: 0.5 + 0.2 × 0.15 = 0.53 and 0.5 − 0.15 =
    // 0.35, while 0.95 + 0.15 and 0.1 − 0.15 are clamped to 1 and 0.
    for (const auto& step : steps)
    {
        slider.setValue(step.from, false, false);
        // The counter is reset after the start value is set, so only the wheel's change is
        // counted.
        valueChanges = 0;
        wheel(step.deltaY);
        EXPECT_NEAR(slider.getValue(), step.to, 1e-6) << step.from << " by " << step.deltaY;
        EXPECT_EQ(valueChanges, 0) << "notified asynchronously";
        deliverMessages();
        EXPECT_EQ(valueChanges, 1);
    }

    // A box with no linked slider: this part checks nothing and passes as long as the wheel call
    // returns.
    CTextBox unlinked("kTbTimbre", "");
    juce::MouseWheelDetails details{};
    details.deltaY = 1.0f;
    unlinked.mouseWheelMove(mouseEventOn(unlinked, {}, {}), details);
}

TEST_F(TextBoxTest, IdleBoxIsShadedOnThreeEdgesAndShowsItsTextInBothSkins)
{
    for (const int scheme : {0, 1})
    {
        useSkin(scheme);
        auto& skin = skins.skin(scheme);
        const auto fill = skin.getSkinColour(kColourBoxFill);
        const auto text = skin.getSkinColour(kColourText);

        box.setText("", juce::dontSendNotification);
        const auto empty = paintedImage(box);
        // (33,21) lies on the bottom edge of the 66 by 24 box, and (2,12), (33,3) and (63,12) lie
        // near its left, top and right edges. Those three must be darker than the bottom by more
        // than 0.02 in brightness.
        const float plain = brightnessAt(empty, 33, 21);
        EXPECT_TRUE(coloursNear(empty.getPixelAt(33, 21), fill, 2)) << "bottom edge unshaded, scheme " << scheme;
        EXPECT_LT(brightnessAt(empty, 2, 12), plain - 0.02f) << "left, scheme " << scheme;
        EXPECT_LT(brightnessAt(empty, 33, 3), plain - 0.02f) << "top, scheme " << scheme;
        EXPECT_LT(brightnessAt(empty, 63, 12), plain - 0.02f) << "right, scheme " << scheme;

        const juce::Rectangle<int> textArea(5, 2, 50, 20);
        // An empty box shows no pixel near the text colour; after setText it must show some.
        EXPECT_FALSE(hasPixelNear(empty, textArea, text, 40));
        box.setText("+12.00", juce::dontSendNotification);
        EXPECT_TRUE(hasPixelNear(paintedImage(box), textArea, text, 40)) << "scheme " << scheme;
        // When disabled, the text is drawn at half strength: no pixel near the full text colour,
        // but some near the halfway blend of fill and text.
        box.setEnabled(false);
        const auto disabled = paintedImage(box);
        box.setEnabled(true);
        EXPECT_FALSE(hasPixelNear(disabled, textArea, text, 40)) << "half-transparent text, scheme " << scheme;
        EXPECT_TRUE(hasPixelNear(disabled, textArea, fill.interpolatedWith(text, 0.5f), 40)) << "scheme " << scheme;
    }
}

TEST_F(TextBoxTest, BoxBeingEditedShowsTheAccentFillAndNoText)
{
    for (const int scheme : {0, 1})
    {
        useSkin(scheme);
        box.setText("+12.00", juce::dontSendNotification);
        box.showEditor();
        const auto editing = paintedImage(box);
        const auto centre = editing.getPixelAt(33, 12);
        // While editing, the centre shows the editor's orange field, with red more than 60 above
        // blue.
        EXPECT_GT(centre.getRed(), centre.getBlue() + 60) << "orange accent, scheme " << scheme;
        // The light skin is also checked for the absence of near-black pixels in the text area
        // while editing.
        if (scheme == 0)
        {
            EXPECT_FALSE(hasPixelNear(editing, {5, 2, 50, 20}, juce::Colours::black, 60));
        }
        box.hideEditor(true);
    }
}
