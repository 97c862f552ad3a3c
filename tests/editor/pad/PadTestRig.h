#pragma once

#include "editor/CvnlLookAndFeel.h"
#include "editor/CvnlLookAndFeel2.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Both skins with the JUCE state they need; widgets made in a test die before them.
struct SkinPair
{
    juce::ScopedJuceInitialiser_GUI juce;
    CvnlLookAndFeel light;
    CvnlLookAndFeel2 dark;

    CvnlLookAndFeel& skin(int scheme) { return scheme == 0 ? light : static_cast<CvnlLookAndFeel&>(dark); }
};

// A mouse event on `component` at `position`, pressed at `downPosition`, both in
// the component's pixels.
inline juce::MouseEvent mouseOn(juce::Component& component, juce::Point<float> downPosition,
                                juce::Point<float> position, juce::ModifierKeys modifiers = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now, 1,
                            position != downPosition);
}

inline const juce::ModifierKeys kLeftButton(juce::ModifierKeys::leftButtonModifier);
inline const juce::ModifierKeys kAltLeftButton(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);

// The component and its children painted into a transparent image of its size.
inline juce::Image paintedImage(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    component.paintEntireComponent(g, false);
    return image;
}

inline bool coloursNear(juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs(a.getAlpha() - b.getAlpha()) <= tolerance && std::abs(a.getRed() - b.getRed()) <= tolerance
           && std::abs(a.getGreen() - b.getGreen()) <= tolerance && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

inline int countPixelsNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 3)
{
    int count = 0;
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += coloursNear(image.getPixelAt(x, y), colour, tolerance) ? 1 : 0;
    return count;
}

// Counts the change messages a broadcaster delivers.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

namespace juce
{
// JUCE's own step of its message loop; the tests drive the loop with it because
// this build runs no nested modal loops.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

// Delivers every message posted so far, and those they post in turn.
inline void deliverMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}
