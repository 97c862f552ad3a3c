#pragma once

#include "editor/CvnlLookAndFeel.h"
#include "editor/CvnlLookAndFeel2.h"

#include <gtest/gtest.h>

// Both skins with the JUCE state their construction needs.
class SkinTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    CvnlLookAndFeel light;
    CvnlLookAndFeel2 dark;

    CvnlLookAndFeel& skin(int scheme) { return scheme == 0 ? light : static_cast<CvnlLookAndFeel&>(dark); }
};

// Counts the pixels of an image whose colour is close to a given one.
inline int countPixelsNear(const juce::Image& image, juce::Colour colour, int tolerance = 2)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const juce::Colour p = image.getPixelAt(x, y);
            if (std::abs(p.getRed() - colour.getRed()) <= tolerance
                && std::abs(p.getGreen() - colour.getGreen()) <= tolerance
                && std::abs(p.getBlue() - colour.getBlue()) <= tolerance
                && std::abs(p.getAlpha() - colour.getAlpha()) <= tolerance)
                ++count;
        }
    return count;
}

inline juce::Image blankImage(int w, int h, juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    if (!background.isTransparent())
        image.clear(image.getBounds(), background);
    return image;
}
