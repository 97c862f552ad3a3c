/*
 * Declares a slider component that keeps its own values, range and layout instead of deriving from
 * juce::Slider, yet paints through juce::Slider's look-and-feel methods, which skin() returns and
 * drawLinearSlider receives together with a juce::Slider proxy. Single-value styles use
 * currentValue, while two- and three-value styles add valueMin and valueMax, and the private thumb
 * enumeration records which of them a press is moving. The value setters take a sendSynchronously
 * flag, and the class is its own AsyncUpdater, so a notification can be delivered later in
 * handleAsyncUpdate. The text box and the increment and decrement buttons are owned children whose
 * edits and clicks come back through the label and button listener callbacks.
 */
#pragma once

#include "editor/CSliderSkinProxy.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The editor's slider. It behaves as JUCE's slider of its generation, with
// these changes: Alt at the press or release sets the return value, the wheel
// moves 0.15 of the range per unit (0.03 with Ctrl), Shift snaps values to
// semitones of the 0..1 range and Ctrl alone selects velocity dragging.
class CSlider : public juce::Component,
                public juce::SettableTooltipClient,
                public juce::AsyncUpdater,
                public juce::Button::Listener,
                public juce::Label::Listener
{
public:
    // Told of value changes and of the start and end of each gesture, with the
    // slider that sends them.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void sliderValueChanged(CSlider* slider) = 0;
        virtual void sliderDragStarted(CSlider* slider) = 0;
        virtual void sliderDragEnded(CSlider* slider) = 0;
    };

    // The members follow juce::Slider::SliderStyle in the same order, so each number matches
    // JUCE's; setSliderStyle receives the number as a plain int.
    enum SliderStyle
    {
        kLinearHorizontal = 0,
        kLinearVertical,
        kLinearBar,
        kLinearBarVertical,
        kRotary,
        kRotaryHorizontalDrag,
        kRotaryVerticalDrag,
        kRotaryHorizontalVerticalDrag,
        kIncDecButtons,
        kTwoValueHorizontal,
        kTwoValueVertical,
        kThreeValueHorizontal,
        kThreeValueVertical
    };

    // Numbered in the same order as juce::Slider::TextEntryBoxPosition.
    enum TextBoxPosition
    {
        kNoTextBox = 0,
        kTextBoxLeft,
        kTextBoxRight,
        kTextBoxAbove,
        kTextBoxBelow
    };

    explicit CSlider(const juce::String& name);
    ~CSlider() override;

    void setRange(double newMinimum, double newMaximum, double newInterval);
    void setSliderStyle(int newStyle);
    void setTextBoxStyle(int position, bool isReadOnly, int width, int height);

    void setValue(double newValue, bool sendUpdate, bool sendSynchronously);
    double getValue() const { return currentValue; }
    void setMinValue(double newValue, bool sendUpdate, bool sendSynchronously);
    double getMinValue() const { return valueMin; }
    void setMaxValue(double newValue, bool sendUpdate, bool sendSynchronously);
    double getMaxValue() const { return valueMax; }

    // The Alt handling uses the value whether or not it is enabled.
    void setDoubleClickReturnValue(bool enabled, double value);
    void addListener(Listener* listener);

    virtual void startedDragging() {}
    virtual void stoppedDragging() {}
    virtual void valueChanged() {}
    virtual double getValueFromText(const juce::String& text);
    virtual juce::String getTextFromValue(double value);
    virtual double proportionOfLengthToValue(double proportion);
    virtual double valueToProportionOfLength(double value);
    virtual double snapValue(double attemptedValue, bool userIsDragging);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void lookAndFeelChanged() override;
    void enablementChanged() override { repaint(); }
    void paint(juce::Graphics& g) override;
    void modifierKeysChanged(const juce::ModifierKeys& modifiers) override;
    void focusOfChildComponentChanged(FocusChangeType) override { repaint(); }
    void resized() override;
    // A colour change takes the same path as a look-and-feel change.
    void colourChanged() override { lookAndFeelChanged(); }

    // JUCE calls this on the message thread once an async update has been triggered, which is
    // where notifications that were not sent synchronously can go out.
    void handleAsyncUpdate() override;
    // Reached from the owned increment and decrement buttons, for which this slider is the
    // listener.
    void buttonClicked(juce::Button* button) override;
    // Reached from the owned value label when its text is edited.
    void labelTextChanged(juce::Label* label) override;

protected:
    // Ends the gesture that a press started, if one is open.
    void finishGesture();

private:
    // sliderBeingDragged holds one of these numbers and starts as kNoThumb.
    enum ThumbBeingDragged
    {
        kNoThumb = -1,
        kValueThumb = 0,
        kMinimumThumb = 1,
        kMaximumThumb = 2
    };

    double constrainedValue(double value) const;
    void notify(bool sendUpdate, bool sendSynchronously);
    void updateText();
    float getLinearSliderPos(double value);
    bool isHorizontal() const;
    bool isVertical() const;
    bool isTwoValue() const;
    bool isThreeValue() const;
    bool dragsAlongX() const;
    void sendDragStart();
    void sendDragEnd();
    void setReturnValue();
    void layoutTextBox(juce::Rectangle<int>& sliderArea);
    void layoutTravel(const juce::Rectangle<int>& sliderArea);
    void layoutButtons();
    void createTextBox(const juce::String& text);
    void createButtons();
    void pickThumb(const juce::MouseEvent& e);
    void handleRotaryDrag(const juce::MouseEvent& e);
    void handleAbsoluteDrag(const juce::MouseEvent& e);
    void handleVelocityDrag(const juce::MouseEvent& e);
    void applyDraggedValue(const juce::ModifierKeys& modifiers);
    void restoreMouseIfHidden();
    void drawLinearSlider(juce::Graphics& g, juce::Rectangle<int> area, juce::Slider& proxy);
    juce::Slider::LookAndFeelMethods& skin();

    // Receives the Listener callbacks declared above.
    juce::ListenerList<Listener> listeners;
    double currentValue = 0.0;
    double valueMin = 0.0;
    double valueMax = 0.0;
    double minimum = 0.0;
    double maximum = 10.0;
    double interval = 0.0;
    double doubleClickReturnValue = 0.0;
    double valueWhenLastDragged = 0.0;
    double valueOnMouseDown = 0.0;
    double lastAngle = 0.0;
    double minMaxDiff = 0.0;
    int numDecimalPlaces = 7;
    juce::Point<int> mousePosWhenLastDragged;
    int sliderRegionStart = 0;
    int sliderRegionSize = 1;
    int sliderBeingDragged = kNoThumb;
    juce::Rectangle<float> sliderRect;
    // Holds a SliderStyle number as setSliderStyle receives it; textBoxPos likewise holds a
    // TextBoxPosition number.
    int style = kLinearHorizontal;
    int textBoxPos = kTextBoxLeft;
    int textBoxWidth = 80;
    int textBoxHeight = 20;
    bool editableText = true;
    bool mouseWasHidden = false;
    bool incDecDragged = false;
    // Owned children: the unique_ptrs stay null until the controls are created and destroy them
    // together with the slider.
    std::unique_ptr<juce::Label> valueBox;
    std::unique_ptr<juce::Button> incButton;
    std::unique_ptr<juce::Button> decButton;
    CSliderSkinProxy skinProxy;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CSlider)
};
