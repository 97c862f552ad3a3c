#include "editor/CvnlLookAndFeel.h"

void CvnlLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool isMouseOver, bool isButtonDown)
{
    juce::LookAndFeel_V2::drawButtonBackground(g, button, backgroundColour, isMouseOver, isButtonDown);
}

void CvnlLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool isMouseOver, bool isButtonDown)
{
    juce::LookAndFeel_V2::drawButtonText(g, button, isMouseOver, isButtonDown);
}

void CvnlLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool isMouseOver, bool isButtonDown)
{
    juce::LookAndFeel_V2::drawToggleButton(g, button, isMouseOver, isButtonDown);
}

void CvnlLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h, bool ticked, bool isEnabled, bool isMouseOver, bool isButtonDown)
{
    juce::LookAndFeel_V2::drawTickBox(g, component, x, y, w, h, ticked, isEnabled, isMouseOver, isButtonDown);
}

void CvnlLookAndFeel::drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress, const juce::String& textToShow)
{
    juce::LookAndFeel_V2::drawProgressBar(g, bar, width, height, progress, textToShow);
}

void CvnlLookAndFeel::drawScrollbarButton(juce::Graphics& g, juce::ScrollBar& bar, int width, int height, int buttonDirection, bool isScrollbarVertical, bool isMouseOver, bool isButtonDown)
{
    juce::LookAndFeel_V2::drawScrollbarButton(g, bar, width, height, buttonDirection, isScrollbarVertical, isMouseOver, isButtonDown);
}

void CvnlLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown)
{
    juce::LookAndFeel_V2::drawScrollbar(g, bar, x, y, width, height, isScrollbarVertical, thumbStartPosition, thumbSize, isMouseOver, isMouseDown);
}

juce::ImageEffectFilter* CvnlLookAndFeel::getScrollbarEffect()
{
    return &shadowEffect;
}

void CvnlLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    juce::LookAndFeel_V2::fillTextEditorBackground(g, width, height, editor);
}

void CvnlLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    juce::LookAndFeel_V2::drawTextEditorOutline(g, width, height, editor);
}

void CvnlLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    juce::LookAndFeel_V2::drawPopupMenuBackground(g, width, height);
}

void CvnlLookAndFeel::drawMenuBarBackground(juce::Graphics& g, int width, int height, bool isMouseOverBar, juce::MenuBarComponent& bar)
{
    juce::LookAndFeel_V2::drawMenuBarBackground(g, width, height, isMouseOverBar, bar);
}

void CvnlLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    juce::LookAndFeel_V2::drawComboBox(g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
}

juce::Font CvnlLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    return juce::LookAndFeel_V2::getComboBoxFont(box);
}

void CvnlLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    juce::LookAndFeel_V2::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

int CvnlLookAndFeel::getSliderThumbRadius(juce::Slider&)
{
    return 12;
}

juce::Button* CvnlLookAndFeel::createSliderButton(juce::Slider& slider, bool isIncrement)
{
    return juce::LookAndFeel_V2::createSliderButton(slider, isIncrement);
}

juce::ImageEffectFilter* CvnlLookAndFeel::getSliderEffect(juce::Slider&)
{
    return &shadowEffect;
}

void CvnlLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    juce::LookAndFeel_V2::drawTooltip(g, text, width, height);
}

void CvnlLookAndFeel::drawCornerResizer(juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    juce::LookAndFeel_V2::drawCornerResizer(g, w, h, isMouseOver, isMouseDragging);
}

void CvnlLookAndFeel::fillResizableWindowBackground(juce::Graphics& g, int w, int h, const juce::BorderSize<int>& border, juce::ResizableWindow& window)
{
    juce::LookAndFeel_V2::fillResizableWindowBackground(g, w, h, border, window);
}

juce::Button* CvnlLookAndFeel::createDocumentWindowButton(int buttonType)
{
    return juce::LookAndFeel_V2::createDocumentWindowButton(buttonType);
}

void CvnlLookAndFeel::positionDocumentWindowButtons(juce::DocumentWindow& window, int titleBarX, int titleBarY, int titleBarW, int titleBarH, juce::Button* minimiseButton, juce::Button* maximiseButton, juce::Button* closeButton, bool positionTitleBarButtonsOnLeft)
{
    juce::LookAndFeel_V2::positionDocumentWindowButtons(window, titleBarX, titleBarY, titleBarW, titleBarH, minimiseButton, maximiseButton, closeButton, positionTitleBarButtonsOnLeft);
}

void CvnlLookAndFeel::drawGroupComponentOutline(juce::Graphics& g, int w, int h, const juce::String& text, const juce::Justification& position, juce::GroupComponent& group)
{
    juce::LookAndFeel_V2::drawGroupComponentOutline(g, w, h, text, position, group);
}
