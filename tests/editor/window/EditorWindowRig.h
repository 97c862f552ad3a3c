/*
 * Builds a CLumoraPlugin and, through open(), its CLumoraPluginEditor, and registers as the
 * plugin's AudioProcessorListener so that gesture begins, gesture ends and parameter changes
 * become strings in hostLog. The accessors look up controls by type and component name among the
 * editor's direct children, so they need open() first and throw when nothing matches. The JUCE GUI
 * initialiser is the first member, so it is constructed before the plugin and editor and destroyed
 * after them.
 */
#pragma once

#include "editor/CAboutPage.h"
#include "editor/CLumoraPluginEditor.h"
#include "editor/CMenuButton.h"
#include "editor/CSampleFreqWarningPage.h"
#include "editor/CSlider.h"
#include "editor/CSliderButton.h"
#include "editor/CTextBox.h"
#include "editor/CTransparentButton.h"
#include "editor/CTwoDimField.h"
#include "editor/CvnlResizeableCornerComp.h"
#include "plugin/CLumoraPlugin.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A processor and, once opened, its editor window, with a log of what the host
// is told: "begin <i>", "end <i>" for gestures and "set <i>" for parameter sends.
struct EditorWindowRig : juce::AudioProcessorListener
{
    EditorWindowRig() { plugin.addListener(this); }
    ~EditorWindowRig() override
    {
        // The editor is built from the plugin, so it is destroyed first, while the plugin is still
        // registered with this listener.
        editor.reset();
        plugin.removeListener(this);
    }

    // As a host wrapper shows it, without a desktop window.
    CLumoraPluginEditor& open()
    {
        // Calling open again replaces any earlier editor.
        editor = std::make_unique<CLumoraPluginEditor>(plugin);
        editor->setVisible(true);
        return *editor;
    }

    // Only the parameter index is logged; the value is ignored.
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        hostLog.push_back("set " + std::to_string(index));
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        hostLog.push_back("begin " + std::to_string(index));
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        hostLog.push_back("end " + std::to_string(index));
    }

    std::vector<std::string> takeHostLog()
    {
        std::vector<std::string> taken;
        taken.swap(hostLog);
        return taken;
    }

    // The nth child of the window of type T, with the given component name if any.
    template <typename T>
    T& child(const juce::String& name = {}, int nth = 0) const
    {
        // nth counts only the children that match, and the post-decrement tests nth before
        // lowering it: with nth 1, the first match compares 1 with 0 and fails, and the second
        // match is returned.
        for (auto* c : editor->getChildren())
            if (auto* typed = dynamic_cast<T*>(c))
                if ((name.isEmpty() || c->getName() == name) && nth-- == 0)
                    return *typed;
        throw std::runtime_error("no such child: " + name.toStdString());
    }

    CSlider& pitchSlider() const { return child<CSlider>("Pitch"); }
    CSlider& timbreSlider() const { return child<CSlider>("Timbre"); }
    CSliderButton& linkSwitch() const { return child<CSliderButton>("link"); }
    CTextBox& pitchBox() const { return child<CTextBox>("kTbPitch"); }
    CTextBox& timbreBox() const { return child<CTextBox>("kTbTimbre"); }
    // Both unit buttons are named "%", so they are told apart by their order among the editor's
    // children.
    CTransparentButton& pitchUnitButton() const { return child<CTransparentButton>("%", 0); }
    CTransparentButton& timbreUnitButton() const { return child<CTransparentButton>("%", 1); }
    CTransparentButton& titleButton() const { return child<CTransparentButton>("Lumora Pitch"); }
    CMenuButton& inputMenu() const { return child<CMenuButton>("input"); }
    CMenuButton& presetMenu() const { return child<CMenuButton>("preset"); }
    CTwoDimField& pad() const { return child<CTwoDimField>(); }
    CAboutPage& aboutPage() const { return child<CAboutPage>(); }
    CSampleFreqWarningPage& warningPage() const { return child<CSampleFreqWarningPage>(); }
    CvnlResizeableCornerComp& resizeCorner() const { return child<CvnlResizeableCornerComp>(); }
    juce::GroupComponent& skinGroup() const { return child<juce::GroupComponent>("skin"); }
    juce::ToggleButton& skinToggle(int scheme) const
    {
        // Scheme 0 gives "light" and any other value gives "dark".
        return child<juce::ToggleButton>(scheme == 0 ? "light" : "dark");
    }

    // The handle is the pad's only child.
    juce::Component& handle() const { return *pad().getChildComponent(0); }

    juce::ScopedJuceInitialiser_GUI juce;
    CLumoraPlugin plugin;
    std::unique_ptr<CLumoraPluginEditor> editor;
    std::vector<std::string> hostLog;
};
