#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Index into a skin's own colour table (CvnlLookAndFeel::getSkinColour).
enum SkinColourIndex
{
    kColourBackground = 0,
    kColourEdgeShade = 1,
    kColourHandle = 2,
    kColourOutline = 3,
    kColourPadFill = 4,
    kColourTickOn = 5,
    kColourAccent = 6,
    kColourCaption = 7,
    kColourText = 8,
    kColourTitleText = 9,
    kColourSpare = 10,
    kColourBoxFill = 11
};

// The light skin: JUCE colour ids, three fonts from two embedded typefaces, the
// skin colour table, and the drawing of the JUCE widgets the editor uses.
// Widgets reach the own operations by casting their look-and-feel to this class.
// JUCE's old-school look is the base: the skin keeps its drawing where it does
// not draw its own, and re-sets every colour id that look sets.
class CvnlLookAndFeel : public juce::LookAndFeel_V1
{
public:
    CvnlLookAndFeel();
    ~CvnlLookAndFeel() override;

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool isMouseOver, bool isButtonDown) override;
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool isMouseOver, bool isButtonDown) override;
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool isMouseOver, bool isButtonDown) override;
    void drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h, bool ticked,
                     bool isEnabled, bool isMouseOver, bool isButtonDown) override;
    void drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                         const juce::String& textToShow) override;
    void drawScrollbarButton(juce::Graphics& g, juce::ScrollBar& bar, int width, int height, int buttonDirection,
                             bool isScrollbarVertical, bool isMouseOver, bool isButtonDown) override;
    void drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                       bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                       bool isMouseDown) override;
    juce::ImageEffectFilter* getScrollbarEffect() override;
    void fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
    void drawMenuBarBackground(juce::Graphics& g, int width, int height, bool isMouseOverBar,
                               juce::MenuBarComponent& bar) override;
    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;
    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                          juce::Slider& slider) override;
    int getSliderThumbRadius(juce::Slider& slider) override;
    juce::Button* createSliderButton(juce::Slider& slider, bool isIncrement) override;
    juce::ImageEffectFilter* getSliderEffect(juce::Slider& slider) override;
    void drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height) override;
    // JUCE's place beside the pointer, moved off the control under the pointer
    // when it would cover part of it.
    juce::Rectangle<int> getTooltipBounds(const juce::String& text, juce::Point<int> screenPos,
                                          juce::Rectangle<int> parentArea) override;
    void drawCornerResizer(juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void fillResizableWindowBackground(juce::Graphics& g, int w, int h, const juce::BorderSize<int>& border,
                                       juce::ResizableWindow& window) override;
    juce::Button* createDocumentWindowButton(int buttonType) override;
    void positionDocumentWindowButtons(juce::DocumentWindow& window, int titleBarX, int titleBarY, int titleBarW,
                                       int titleBarH, juce::Button* minimiseButton, juce::Button* maximiseButton,
                                       juce::Button* closeButton, bool positionTitleBarButtonsOnLeft) override;
    void drawGroupComponentOutline(juce::Graphics& g, int w, int h, const juce::String& text,
                                   const juce::Justification& position, juce::GroupComponent& group) override;

    // drawLinearSlider for a slider drawn through a stand-in that never has the
    // mouse: the caller tells whether the mouse is over its own slider or dragging it.
    void drawLinearSliderWithMouseState(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                        juce::Slider& slider, bool mouseOverOrDragging);

    virtual juce::Path getRoundedFramePath(float x, float y, float width, float height);
    virtual void setSmallFont(juce::Font font);
    virtual void setMediumFont(juce::Font font);
    virtual void setLargeFont(juce::Font font);
    virtual juce::Font getSmallFont();
    virtual juce::Font getMediumFont();
    virtual juce::Font getLargeFont();
    virtual float getCornerSize();
    virtual juce::Colour getSkinColour(int index);
    virtual float getFrameInset();
    virtual float getShadeAmount();

protected:
    juce::DropShadowEffect shadowEffect;
    juce::Font smallFont;
    juce::Font mediumFont;
    juce::Font largeFont;
    float cornerSize = 7.0f;

private:
    void setJuceColours();
    void loadFonts();
    static void addFrameSidesAndCorners(juce::Path& path, float x, float y, float w, float h, float corner);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CvnlLookAndFeel)
};
