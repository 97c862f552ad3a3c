/*
 * Builds the warning's centred text once, rebuilds its layout whenever the page is resized, and
 * paints the layout over the shared backdrop and logo. A double-click hides the page.
 */
#include "editor/CSampleFreqWarningPage.h"

#include "editor/LumoraLogo.h"
#include "editor/OverlayPage.h"
#include "editor/UserInterfaceTexts.h"
#include "engine/pitcher/CLumoraRTPitcher.h"

namespace
{
constexpr float kWarningFontHeight = 24.0f;
constexpr int kWarningFromBottom = 190;
} // namespace

CSampleFreqWarningPage::CSampleFreqWarningPage() : logo(LumoraLogo::createDrawable())
{
    OverlayPage::setUp(*this);
    // The minimum rate comes from the engine constant kMinRTSampleRate and is followed by "Hz" and
    // a newline.
    warningText.append(juce::String(uiText::kSampleRateWarning) + juce::String(kMinRTSampleRate) + "Hz\n",
                       juce::Font(kWarningFontHeight, juce::Font::plain));
    warningText.setJustification(juce::Justification::centred);
}

void CSampleFreqWarningPage::paint(juce::Graphics& g)
{
    OverlayPage::paintBackdrop(g, *this, logo.get());
    warningLayout.draw(g, OverlayPage::textBlockArea(*this, kWarningFromBottom));
}

void CSampleFreqWarningPage::resized()
{
    // The layout depends only on width, so it is rebuilt here rather than on every paint.
    warningLayout.createLayout(warningText, OverlayPage::textLayoutWidth(*this));
}

void CSampleFreqWarningPage::mouseDoubleClick(const juce::MouseEvent&)
{
    setVisible(false);
}
