#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The overlay that asks for a higher sampling frequency while the processor has
// no pitch engine. The editor shows it at every layout while the engine is
// missing; a double-click hides it until then, as its tooltip promises.
class CSampleFreqWarningPage : public juce::Component, public juce::SettableTooltipClient
{
public:
    CSampleFreqWarningPage();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    const juce::AttributedString& getWarningText() const noexcept { return warningText; }

private:
    std::unique_ptr<juce::Drawable> logo;
    juce::TextLayout warningLayout;
    juce::AttributedString warningText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CSampleFreqWarningPage)
};
