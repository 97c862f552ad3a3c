#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The overlay that shows the logo, the plug-in's name with version, build and
// word size, and the technology credits. A double-click hides it.
class CAboutPage : public juce::Component, public juce::SettableTooltipClient
{
public:
    CAboutPage();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    const juce::AttributedString& getTitleText() const noexcept { return titleText; }
    const juce::AttributedString& getCreditsText() const noexcept { return creditsText; }
    const juce::AttributedString& getNoticeText() const noexcept { return noticeText; }

private:
    void fillTexts();

    std::unique_ptr<juce::Drawable> logo;
    juce::TextLayout titleLayout;
    juce::TextLayout creditsLayout;
    juce::TextLayout noticeLayout;
    juce::AttributedString titleText;
    juce::AttributedString creditsText;
    juce::AttributedString noticeText;
    const juce::String versionText;
    const juce::String buildText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CAboutPage)
};
