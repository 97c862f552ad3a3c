/*
 * Checks by pixel what the skins paint for the link switch and the editor's sliders. Each test
 * renders a component with paintToImage and compares pixels either with colours taken from the
 * skin or the component, or with a rendering of the same component in another state. Painting runs
 * each test once per skin index, 0 and 1. near compares colours channel by channel, middleXOf
 * finds where a colour sits horizontally, and regionsDiffer reports any changed pixel inside a
 * rectangle.
 */
#include "SliderTestRig.h"

#include "editor/CSliderButton.h"

#include <cmath>

namespace
{
struct Painting : GuiTest, ::testing::WithParamInterface<int>
{
    // Resolves the skin for the current test parameter, so one test body covers both skins.
    CvnlLookAndFeel& skin() { return skins.skin(GetParam()); }
};

// True when red, green, blue and alpha each differ by at most tolerance on the 0 to 255 scale; a
// tolerance of 0 asks for an exact match.
bool near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance && std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}

// Middle of the columns that hold pixels close to a colour, or -1 when there is none.
double middleXOf(const juce::Image& image, juce::Colour colour)
{
    // first starts past the last column and last before the first, so the first match overwrites
    // both; last stays -1 when nothing matches.
    int first = image.getWidth();
    int last = -1;
    // A pixel counts when every channel is within 48 of the colour, so anti-aliased edges of text
    // still count.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (near(image.getPixelAt(x, y), colour, 48))
            {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    // Centre of the span from the left edge of the first column to the right edge of the last:
    // columns 10 to 33 give (10 + 33 + 1) / 2 = 22.0.
    return last >= 0 ? (first + last + 1) / 2.0 : -1.0;
}

// Exact pixel comparison over area, stopping at the first difference; an empty area yields false.
bool regionsDiffer(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return true;
    return false;
}
} // namespace

// The values are skin indices, handed to skins.skin through GetParam.
INSTANTIATE_TEST_SUITE_P(BothSkins, Painting, ::testing::Values(0, 1));

TEST_P(Painting, SwitchKnobCoversTheLockOfTheOtherStateAndCarriesTheName)
{
    CSliderButton link("link");
    link.setLookAndFeel(&skin());
    link.setSize(66, 24);
    // The lock colour is derived from the switch's own track colour, so the expectation follows
    // whichever skin supplies that colour.
    const juce::Colour lock = link.findColour(juce::Slider::trackColourId).darker(0.6f);
    const juce::Colour text = skin().getSkinColour(kColourText);

    const juce::Image off = paintToImage(link);
    // Presence needs the lock colour within 1 per channel, while absence only needs some channel
    // more than 8 away, so faint blending under the knob still counts as covered.
    EXPECT_TRUE(near(off.getPixelAt(53, 15), lock, 1)) << "open lock shows while off";
    EXPECT_FALSE(near(off.getPixelAt(13, 15), lock, 8)) << "the knob covers the closed lock";
    EXPECT_NEAR(middleXOf(off, text), 21.5, 3.0) << "the name sits on the knob at the left";

    link.setOn(true, false);
    const juce::Image on = paintToImage(link);
    EXPECT_TRUE(near(on.getPixelAt(13, 15), lock, 1)) << "closed lock shows while on";
    EXPECT_FALSE(near(on.getPixelAt(53, 15), lock, 8));
    EXPECT_NEAR(middleXOf(on, text), 45.5, 3.0) << "the knob sits flush right";
}

TEST_P(Painting, WiderSwitchKeepsItsKnobAtTwentyFour)
{
    CSliderButton link("link");
    link.setLookAndFeel(&skin());
    link.setSize(100, 24);
    link.setOn(true, false);
    const juce::Image on = paintToImage(link);
    // The expected text centre is 24 + 1 + 63 / 2 = 56.5 px, checked within 3 px, for the same on
    // state that puts it at 45.5 when the switch is 66 wide.
    EXPECT_NEAR(middleXOf(on, skin().getSkinColour(kColourText)), 24.0 + 1.0 + 63.0 / 2.0, 3.0);
}

TEST_P(Painting, DisabledSwitchFadesItsLocks)
{
    CSliderButton link("link");
    link.setLookAndFeel(&skin());
    link.setSize(66, 24);
    link.setEnabled(false);
    const juce::Image off = paintToImage(link);
    const juce::Colour lock = link.findColour(juce::Slider::trackColourId).darker(0.6f);
    // The lock colour is the same expression as in the enabled test, so a lock drawn faded no
    // longer matches within 8.
    EXPECT_FALSE(near(off.getPixelAt(53, 15), lock, 8));
}

TEST_P(Painting, SliderDrawsItsThumbAtTheValue)
{
    CSlider timbre("Timbre");
    timbre.setLookAndFeel(&skin());
    setUpLikeEditor(timbre, false);
    const juce::Image atStart = paintToImage(timbre);
    timbre.setValue(1.0, false, false);
    const juce::Image atEnd = paintToImage(timbre);
    // The strips 0 to 30 and 378 to 408 hold the two ends of the 408 px track, and moving the
    // value to 1.0 must change both, while the strip from 150 to 250 must stay identical.
    EXPECT_TRUE(regionsDiffer(atStart, atEnd, {0, 0, 30, 24}));
    EXPECT_TRUE(regionsDiffer(atStart, atEnd, {378, 0, 30, 24}));
    EXPECT_FALSE(regionsDiffer(atStart, atEnd, {150, 0, 100, 24})) << "the track between stays the same";

    timbre.setEnabled(false);
    // Disabling must change at least one pixel somewhere in the slider.
    EXPECT_TRUE(regionsDiffer(atEnd, paintToImage(timbre), timbre.getLocalBounds()));
}

TEST_P(Painting, SliderColoursSetOnTheSliderReachTheSkin)
{
    CSlider pitch("Pitch");
    pitch.setLookAndFeel(&skin());
    setUpLikeEditor(pitch, true);
    pitch.setValue(0.5, false, false);
    const juce::Colour red(0xFFFF0000);
    // A negative result means no pixel is within 48 of red; once red is set as the slider's thumb
    // colour, some pixel must match, so the skin reads that colour from the slider.
    EXPECT_LT(middleXOf(paintToImage(pitch), red), 0.0);
    pitch.setColour(juce::Slider::thumbColourId, red);
    EXPECT_GE(middleXOf(paintToImage(pitch), red), 0.0);
}

// The track outline and the thumb's fill are drawn at full strength while the
// slider is dragged and at half strength once it is released.
TEST_P(Painting, DraggedSliderDrawsItsOutlineAndThumbAtFullStrength)
{
    // Probe points for a 408-wide horizontal and a 403-high vertical slider, each pressed at its
    // centre to put the thumb at 0.5.
    struct Case
    {
        bool vertical;
        juce::Point<int> outline;   // on the track's frame, away from the thumb
        juce::Point<int> thumbEdge; // inside the thumb, a pixel from its edge
    } const cases[] = {
        {false, {100, 0}, {199, 12}},
        {true, {0, 100}, {3, 201}},
    };
    for (const Case& c : cases)
    {
        CSlider slider(c.vertical ? "Pitch" : "Timbre");
        slider.setLookAndFeel(&skin());
        setUpLikeEditor(slider, c.vertical);
        // A transparent track keeps any track fill out of the probed outline pixel.
        slider.setColour(juce::Slider::trackColourId, juce::Colours::transparentBlack);
        const juce::Point<float> middle = slider.getLocalBounds().getCentre().toFloat();

        MouseGesture mouse(slider);
        mouse.press(middle.x, middle.y);
        // The probe points assume a centred thumb, so the case stops here when the press did not
        // land at 0.5.
        ASSERT_NEAR(slider.getValue(), 0.5, 0.01);
        const juce::Image dragged = paintToImage(slider);
        mouse.release(middle.x, middle.y);
        const juce::Image released = paintToImage(slider);

        const int outlineDragged = dragged.getPixelAt(c.outline.x, c.outline.y).getAlpha();
        const int outlineReleased = released.getPixelAt(c.outline.x, c.outline.y).getAlpha();
        EXPECT_GT(outlineReleased, 0) << "vertical " << c.vertical;
        // The dragged outline's alpha must be about twice the released one: a released alpha of 60
        // accepts a dragged alpha from 116 to 124.
        EXPECT_NEAR(outlineDragged, 2 * outlineReleased, 4) << "vertical " << c.vertical;
        EXPECT_GT(dragged.getPixelAt(c.thumbEdge.x, c.thumbEdge.y).getAlpha(), 250) << "vertical " << c.vertical;
        EXPECT_LT(released.getPixelAt(c.thumbEdge.x, c.thumbEdge.y).getAlpha(), 190) << "vertical " << c.vertical;
        slider.setLookAndFeel(nullptr);
    }
}

// A hovered slider is emphasised as a dragged one is: the skin takes the word of
// the slider's owner, not of the stand-in it draws.
TEST_P(Painting, SkinEmphasisesTheSliderItIsToldTheMouseIsOver)
{
    // standIn is a plain juce::Slider that is never hovered, so only the mouseOver argument can
    // decide the emphasis.
    juce::Slider standIn(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    standIn.setLookAndFeel(&skin());
    standIn.setSize(408, 24);
    standIn.setColour(juce::Slider::trackColourId, juce::Colours::transparentBlack);
    const auto outlineAlpha = [&](bool mouseOver) {
        juce::Image image(juce::Image::ARGB, 408, 24, true);
        juce::Graphics g(image);
        // Draws a track from x 12 to 396 over the full 408 x 24 image, with the thumb at 204, the
        // middle.
        skin().drawLinearSliderWithMouseState(g, 12, 0, 384, 24, 204.0f, 12.0f, 396.0f,
                                                 juce::Slider::LinearHorizontal, standIn, mouseOver);
        // The top row at x 100 lies on the track's frame, well away from the thumb.
        return image.getPixelAt(100, 0).getAlpha();
    };
    EXPECT_GT(outlineAlpha(false), 0);
    // Same doubling as the dragged case, with the same tolerance of 4.
    EXPECT_NEAR(outlineAlpha(true), 2 * outlineAlpha(false), 4);
    standIn.setLookAndFeel(nullptr);
}
