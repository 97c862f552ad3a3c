/*
 * Builds the about overlay. The constructor fills three attributed texts once: the title with
 * version, build number and word size, the credits, and the notice. resized lays each text out at
 * the current width, and paint draws the shared backdrop with the logo and then the three layouts
 * at fixed distances from the bottom. A double-click hides the page.
 */
#include "editor/CAboutPage.h"

#include "editor/LumoraLogo.h"
#include "editor/OverlayPage.h"
#include "editor/UserInterfaceTexts.h"
#include "plugin/LumoraIdentity.h"

namespace
{
constexpr int kBuildNumber = 1107;
constexpr const char* kBuildDate = "Oct 30 2014";
constexpr const char* kNotice = "Copyright \xc2\xa9 2014 Vornel. All rights reserved.";
constexpr float kTitleFontHeight = 15.0f;
constexpr float kCreditsFontHeight = 11.0f;
constexpr float kNoticeFontHeight = 13.0f;
constexpr int kTitleFromBottom = 190;
constexpr int kCreditsFromBottom = 154;
constexpr int kNoticeFromBottom = 70;

juce::String makeBuildText()
{
    // Word size follows the pointer size: 8 bytes gives " (64 bit)", anything else " (32 bit)".
    return juce::String::formatted("%d", kBuildNumber) + (sizeof(void*) == 8 ? " (64 bit)" : " (32 bit)");
}
} // namespace

CAboutPage::CAboutPage()
    : logo(LumoraLogo::createDrawable()), versionText(LumoraIdentity::kVersionString), buildText(makeBuildText())
{
    OverlayPage::setUp(*this);
    fillTexts();
}

void CAboutPage::fillTexts()
{
    const juce::String firstLine = juce::String(uiText::kTitle) + " V" + versionText + " Build: " + buildText + "\n";
    titleText.append(firstLine, juce::Font(kTitleFontHeight, juce::Font::bold));
    titleText.append(kBuildDate, juce::Font(kTitleFontHeight, juce::Font::plain));
    creditsText.append(uiText::kAboutCredits, juce::Font(kCreditsFontHeight, juce::Font::plain));
    // The notice holds a multi-byte UTF-8 sequence, so it is read as UTF-8 rather than as plain
    // char text.
    noticeText.append(juce::CharPointer_UTF8(kNotice), juce::Font(kNoticeFontHeight, juce::Font::plain));
    for (auto* text : {&titleText, &creditsText, &noticeText})
        text->setJustification(juce::Justification::centred);
}

void CAboutPage::paint(juce::Graphics& g)
{
    OverlayPage::paintBackdrop(g, *this, logo.get());
    titleLayout.draw(g, OverlayPage::textBlockArea(*this, kTitleFromBottom));
    creditsLayout.draw(g, OverlayPage::textBlockArea(*this, kCreditsFromBottom));
    noticeLayout.draw(g, OverlayPage::textBlockArea(*this, kNoticeFromBottom));
}

void CAboutPage::resized()
{
    const float width = OverlayPage::textLayoutWidth(*this);
    // Layouts depend on the width, so they are rebuilt on every resize; paint only draws them.
    titleLayout.createLayout(titleText, width);
    creditsLayout.createLayout(creditsText, width);
    noticeLayout.createLayout(noticeText, width);
}

void CAboutPage::mouseDoubleClick(const juce::MouseEvent&)
{
    setVisible(false);
}
