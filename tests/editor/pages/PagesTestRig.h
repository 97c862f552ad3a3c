#pragma once

#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

// Pixels of an area that differ from a colour by more than a tolerance in any channel.
class InkProbe
{
public:
    InkProbe(const juce::Image& image_, juce::Colour background_) : image(image_), background(background_) {}

    bool isInk(int x, int y) const
    {
        const juce::Colour p = image.getPixelAt(x, y);
        return std::abs(p.getAlpha() - background.getAlpha()) > kTolerance ||
               std::abs(p.getRed() - background.getRed()) > kTolerance ||
               std::abs(p.getGreen() - background.getGreen()) > kTolerance ||
               std::abs(p.getBlue() - background.getBlue()) > kTolerance;
    }

    // The smallest rectangle holding every ink pixel of the area, if there is one.
    std::optional<juce::Rectangle<int>> inkBounds(juce::Rectangle<int> area) const
    {
        area = area.getIntersection(image.getBounds());
        std::optional<juce::Rectangle<int>> bounds;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (isInk(x, y))
                    bounds = bounds ? bounds->getUnion({x, y, 1, 1}) : juce::Rectangle<int>(x, y, 1, 1);
        return bounds;
    }

    // Runs of consecutive rows of the image that carry ink (text lines, for instance).
    int inkRowBands() const
    {
        int bands = 0;
        bool previousRowInked = false;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const bool inked = inkBounds({0, y, image.getWidth(), 1}).has_value();
            bands += inked && !previousRowInked ? 1 : 0;
            previousRowInked = inked;
        }
        return bands;
    }

private:
    static constexpr int kTolerance = 2;
    const juce::Image image;
    const juce::Colour background;
};
