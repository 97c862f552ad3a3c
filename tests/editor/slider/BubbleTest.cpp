/*
 * Checks the slider value bubble's content size, its drawing and its placement beside a skinned
 * slider. The Bubble fixture parents both the slider and the bubble in a plain 400 by 300
 * component. updatePosition sets the text that the other checks then measure.
 */
#include "SliderTestRig.h"

#include "editor/SliderPopupDisplayComponent.h"

namespace
{
// A bubble shown in a parent component beside its slider (a bubble on the
// desktop needs a screen, which the tests do not have).
struct Bubble : GuiTest
{
    Bubble()
    {
        owner.setLookAndFeel(&skins.skin(0));
        parent.setBounds(0, 0, 400, 300);
        parent.addAndMakeVisible(owner);
        parent.addAndMakeVisible(bubble);
        owner.setBounds(100, 100, 124, 24);
    }
    // Detaches both children from the parent before the members are destroyed.
    ~Bubble() override { parent.removeAllChildren(); }

    // Collects the size from getContentSize's two out-parameters.
    juce::Point<int> contentSize()
    {
        int w = 0, h = 0;
        bubble.getContentSize(w, h);
        return {w, h};
    }

    juce::Component parent;
    CSlider owner{"Timbre"};
    // Declared after owner, which its constructor takes, so the slider is constructed first.
    SliderPopupDisplayComponent bubble{owner};
};

// Counts mostly opaque pixels darker than 0.3 brightness, the kind of pixel black text leaves.
int darkPixels(const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > 128 && image.getPixelAt(x, y).getBrightness() < 0.3f)
                ++count;
    return count;
}
} // namespace

TEST_F(Bubble, ContentFitsTheTextIn24PixelsOfHeight)
{
    // With no text the size is just the 18-pixel margin by a fixed height of 24.
    EXPECT_EQ(contentSize(), juce::Point<int>(18, 24)) << "empty: the margin only";
    bubble.updatePosition("0.50");
    const juce::Point<int> shortText = contentSize();
    bubble.updatePosition("0.5000000");
    const juce::Point<int> longText = contentSize();
    EXPECT_EQ(shortText.y, 24);
    EXPECT_EQ(longText.y, 24);
    EXPECT_GT(shortText.x, 18);
    EXPECT_GT(longText.x, shortText.x);
    // The width is the text's width in a 15-point bold font plus that margin of 18.
    EXPECT_EQ(longText.x, juce::Font(15.0f, juce::Font::bold).getStringWidth("0.5000000") + 18);
}

TEST_F(Bubble, DrawsTheTextInBlack)
{
    juce::Image image(juce::Image::ARGB, 80, 24, true);
    {
        juce::Graphics g(image);
        bubble.paintContent(g, 80, 24);
    }
    // Before any text is set, nothing dark is drawn.
    EXPECT_EQ(darkPixels(image), 0);

    bubble.updatePosition("0.75");
    {
        juce::Graphics g(image);
        bubble.paintContent(g, 80, 24);
    }
    EXPECT_GT(darkPixels(image), 10);
}

TEST_F(Bubble, StandsBesideItsSlider)
{
    bubble.updatePosition("0.75");
    EXPECT_TRUE(bubble.isAlwaysOnTop());
    const juce::Rectangle<int> placed = bubble.getBounds();
    EXPECT_FALSE(placed.isEmpty());
    // The bubble's centre lies outside the slider, yet the bubble stays within 40 pixels of it.
    EXPECT_FALSE(owner.getBounds().contains(placed.getCentre()));
    EXPECT_TRUE(placed.intersects(owner.getBounds().expanded(40)));
}
