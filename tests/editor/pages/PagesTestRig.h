#pragma once

#include "editor/CvnlLookAndFeel.h"
#include "editor/CvnlLookAndFeel2.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

// Both skins with the JUCE state they need; components made in a test die before them.
struct SkinPair
{
    juce::ScopedJuceInitialiser_GUI juce;
    CvnlLookAndFeel light;
    CvnlLookAndFeel2 dark;

    CvnlLookAndFeel& skin(int scheme) { return scheme == 0 ? light : static_cast<CvnlLookAndFeel&>(dark); }
};

// A mouse event on a component, as if pressed at downPosition and now at position.
inline juce::MouseEvent mouseEventOn(juce::Component& component, juce::Point<float> downPosition,
                                     juce::Point<float> position, juce::ModifierKeys modifiers, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now,
                            clicks, position != downPosition);
}

// The component painted on its own into a transparent image of its size.
inline juce::Image paintedImage(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    component.paintEntireComponent(g, false);
    return image;
}

// Pixels of an area that differ from a colour by more than a tolerance in any channel.
class InkProbe
{
public:
    InkProbe(const juce::Image& image_, juce::Colour background_) : image(image_), background(background_) {}

    bool isInk(int x, int y) const
    {
        const juce::Colour p = image.getPixelAt(x, y);
        return std::abs(p.getAlpha() - background.getAlpha()) > kTolerance
               || std::abs(p.getRed() - background.getRed()) > kTolerance
               || std::abs(p.getGreen() - background.getGreen()) > kTolerance
               || std::abs(p.getBlue() - background.getBlue()) > kTolerance;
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
