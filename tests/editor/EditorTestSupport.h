#pragma once

#include "editor/CvnlLookAndFeel.h"
#include "editor/CvnlLookAndFeel2.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
inline juce::MouseEvent mouseEventOn(juce::Component& component, juce::Point<float> downPosition,
                                     juce::Point<float> position, juce::ModifierKeys modifiers, int clicks,
                                     bool draggedSinceDown)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now,
                            clicks, draggedSinceDown);
}

// The same, counted as dragged whenever the mouse is away from the press.
inline juce::MouseEvent mouseEventOn(juce::Component& component, juce::Point<float> downPosition,
                                     juce::Point<float> position, juce::ModifierKeys modifiers = {}, int clicks = 1)
{
    return mouseEventOn(component, downPosition, position, modifiers, clicks, position != downPosition);
}

// Synthetic mouse gestures on one component: a press, drags and a release,
// with the component as the event source and the press position kept.
class MouseGesture
{
public:
    explicit MouseGesture(juce::Component& target) : component(target) {}

    void press(float x, float y, juce::ModifierKeys mods = {})
    {
        down = {x, y};
        moved = false;
        component.mouseDown(event(x, y, mods.withFlags(juce::ModifierKeys::leftButtonModifier)));
    }
    void drag(float x, float y, juce::ModifierKeys mods = {})
    {
        moved = moved || down.getDistanceFrom({x, y}) >= 4.0f;
        component.mouseDrag(event(x, y, mods.withFlags(juce::ModifierKeys::leftButtonModifier)));
    }
    void release(float x, float y, juce::ModifierKeys mods = {}) { component.mouseUp(event(x, y, mods)); }
    void click(float x, float y, juce::ModifierKeys mods = {})
    {
        press(x, y, mods);
        release(x, y, mods);
    }
    void wheel(float deltaX, float deltaY, juce::ModifierKeys mods = {})
    {
        juce::MouseWheelDetails details{deltaX, deltaY, false, false, false};
        component.mouseWheelMove(event(0.0f, 0.0f, mods), details);
    }

private:
    juce::MouseEvent event(float x, float y, juce::ModifierKeys mods) const
    {
        return mouseEventOn(component, down, {x, y}, mods, 1, moved);
    }

    juce::Component& component;
    juce::Point<float> down;
    bool moved = false;
};

// The component's own painting, without its children, into a transparent image of its size.
inline juce::Image paintToImage(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    component.paint(g);
    return image;
}

// The component and its children painted into a transparent image of its size.
inline juce::Image paintedImage(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    component.paintEntireComponent(g, false);
    return image;
}
