#pragma once

#include "editor/CSlider.h"
#include "tests/editor/EditorTestSupport.h"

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

// Holds the real-time key state for snapValue for the life of the scope.
struct HeldKeys
{
    explicit HeldKeys(int flags) { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(flags); }
    ~HeldKeys() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
};

inline const juce::ModifierKeys kShift(juce::ModifierKeys::shiftModifier);
inline const juce::ModifierKeys kCtrl(juce::ModifierKeys::ctrlModifier);
inline const juce::ModifierKeys kAlt(juce::ModifierKeys::altModifier);

// The message thread's services for components, listeners and async updates.
struct GuiTest : ::testing::Test
{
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
