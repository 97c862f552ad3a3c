#pragma once

#include "editor/CSlider.h"
#include "editor/CvnlLookAndFeel.h"
#include "editor/CvnlLookAndFeel2.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

// Records what a slider tells its listeners, in order: "start", "value <v>", "end".
struct SliderEventLog : CSlider::Listener
{
    void sliderValueChanged(CSlider* slider) override { events.push_back("value " + std::to_string(slider->getValue())); }
    void sliderDragStarted(CSlider*) override { events.push_back("start"); }
    void sliderDragEnded(CSlider*) override { events.push_back("end"); }

    std::vector<std::string> take()
    {
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }

    std::vector<std::string> events;
};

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
        const juce::Time now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                juce::MouseInputSource::defaultTiltY, &component, &component, now, down, now, 1, moved);
    }

    juce::Component& component;
    juce::Point<float> down;
    bool moved = false;
};

// Holds the real-time key state for snapValue for the life of the scope.
struct HeldKeys
{
    explicit HeldKeys(int flags) { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(flags); }
    ~HeldKeys() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
};

inline const juce::ModifierKeys kShift(juce::ModifierKeys::shiftModifier);
inline const juce::ModifierKeys kCtrl(juce::ModifierKeys::ctrlModifier);
inline const juce::ModifierKeys kAlt(juce::ModifierKeys::altModifier);

// Both skins, as the editor keeps them: index 0 light, 1 dark.
struct SkinPair
{
    juce::LookAndFeel& operator[](int scheme) { return scheme == 0 ? static_cast<juce::LookAndFeel&>(light) : dark; }

    CvnlLookAndFeel light;
    CvnlLookAndFeel2 dark;
};

inline juce::Image paintToImage(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    component.paint(g);
    return image;
}

// The message thread's services for components, listeners and async updates.
struct GuiTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    SkinPair skins;
};

// A slider set up as the editor sets up its pitch (vertical) or timbre
// (horizontal) slider, at the default window size.
inline void setUpLikeEditor(CSlider& slider, bool vertical)
{
    slider.setRange(0.0, 1.0, static_cast<double>(0.000001f));
    slider.setSliderStyle(vertical ? CSlider::kLinearVertical : CSlider::kLinearHorizontal);
    slider.setTextBoxStyle(CSlider::kNoTextBox, false, 0, 0);
    slider.setDoubleClickReturnValue(true, 0.5);
    slider.setSize(vertical ? 24 : 408, vertical ? 403 : 24);
}

// The editor's sliders keep values to steps of the single-precision 1e-6.
constexpr double kEditorStep = 1.0e-6;
