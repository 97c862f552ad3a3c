#pragma once

#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

inline const juce::ModifierKeys kLeftButton(juce::ModifierKeys::leftButtonModifier);
inline const juce::ModifierKeys kAltLeftButton(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);

inline bool coloursNear(juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs(a.getAlpha() - b.getAlpha()) <= tolerance && std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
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
