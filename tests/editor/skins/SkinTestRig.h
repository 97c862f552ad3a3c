/*
 * Holds the fixture and the pixel helpers that the skin tests share. SkinTest sets up the JUCE GUI
 * state and then both skins, and skin(0) returns the light one while any other value returns the
 * dark one. paintImage draws into a fresh ARGB image over a transparent background, and pixelIs
 * and the counting helpers read that image back, treating alpha 0 as untouched. Colours are
 * matched channel by channel within a tolerance through isNear.
 */
#pragma once

#include "editor/CvnlLookAndFeel.h"
#include "editor/CvnlLookAndFeel2.h"

#include <gtest/gtest.h>

#include <functional>

// Both skins with the JUCE state their construction needs.
class SkinTest : public ::testing::Test
{
protected:
    // Declared before the skins, so the GUI state exists when they are constructed and, since
    // members are destroyed in reverse order, outlives them.
    juce::ScopedJuceInitialiser_GUI juce;
    CvnlLookAndFeel light;
    CvnlLookAndFeel2 dark;

    // The static_cast upcasts the dark skin so that both branches of the conditional share one
    // type.
    CvnlLookAndFeel& skin(int scheme) { return scheme == 0 ? light : static_cast<CvnlLookAndFeel&>(dark); }
};

inline bool isNear(juce::Colour a, juce::Colour b, int tolerance)
{
    // Every channel, alpha included, must lie within the tolerance inclusively, so a tolerance of
    // 0 demands an exact match.
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance && std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}

// Returns an AssertionResult so that a failing EXPECT_TRUE prints the actual and the expected
// colour.
inline ::testing::AssertionResult pixelIs(const juce::Image& image, int x, int y, juce::Colour expected,
                                          int tolerance = 2)
{
    const juce::Colour actual = image.getPixelAt(x, y);
    if (isNear(actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString(true)
                                         << ", expected " << expected.toDisplayString(true);
}

// Counts the visible pixels inside an area whose colour, ignoring alpha, is
// close to a given one: antialiased text and lines keep their colour there.
inline int countColouredPixels(const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area = {},
                               int tolerance = 3)
{
    // An empty area, the default, means the whole image.
    if (area.isEmpty())
        area = image.getBounds();
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const juce::Colour p = image.getPixelAt(x, y);
            if (p.getAlpha() > 0 && isNear(p.withAlpha(1.0f), colour.withAlpha(1.0f), tolerance))
                ++count;
        }
    return count;
}

// Visible pixels of a clearly coloured hue: the skins' orange, not their greys.
inline int countSaturatedPixels(const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const juce::Colour p = image.getPixelAt(x, y);
            count += p.getAlpha() > 0 && p.getSaturation() > 0.3f ? 1 : 0;
        }
    return count;
}

// Walks the dimensions of a and compares exact colours, so both images are expected to share one
// size.
inline int countDifferingPixels(const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt(x, y) != b.getPixelAt(x, y) ? 1 : 0;
    return count;
}

// Rows in which any pixel is visible.
inline int countInkedRows(const juce::Image& image)
{
    int rows = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > 0)
            {
                ++rows;
                break;
            }
    return rows;
}

inline juce::Image paintImage(int w, int h, const std::function<void(juce::Graphics&)>& draw,
                              juce::Colour background = juce::Colours::transparentBlack)
{
    // The image is cleared on creation and then filled with the background, so with the default
    // background any pixel the drawing leaves alone keeps alpha 0.
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);
    g.fillAll(background);
    draw(g);
    return image;
}
