/*
 * Declares the plug-in's editor window, which is at once a change listener, a CSlider listener, a
 * button listener, a label listener and a timer, so that one object receives every callback from
 * its own widgets and from the processor. It keeps a reference to the processor and a bridge
 * object that forwards slider gestures to it. The widgets are owned through std::unique_ptr
 * members, and two skins sit in a fixed array beside two matching toggle buttons. Private helpers
 * split the work of building widgets, placing them and reacting to changes.
 */
#pragma once

#include "editor/CSlider.h"
#include "editor/CSliderListenerBridge.h"
#include "editor/CvnlAudioProcessorEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

// Forward declarations are enough because these types are used here only through references or
// std::unique_ptr; their full definitions are needed only where the members are created and
// destroyed.
class CAboutPage;
class CLumoraPlugin;
class CMenuButton;
class CSampleFreqWarningPage;
class CSliderButton;
class CTextBox;
class CTransparentButton;
class CTwoDimField;
class CvnlLookAndFeel;
class CvnlResizeableCornerComp;

// The plug-in's window: the pad with its two sliders, value boxes, link switch,
// input and preset menus, skin toggles, resize corner, about and warning pages.
// It holds no parameter values; everything it shows is read from the processor.
class CLumoraPluginEditor : public CvnlAudioProcessorEditor,
                            public juce::ChangeListener,
                            public CSlider::Listener,
                            public juce::Button::Listener,
                            public juce::Label::Listener,
                            public juce::Timer
{
public:
    explicit CLumoraPluginEditor(CLumoraPlugin& processor);
    // Declared here but defined elsewhere, so that each std::unique_ptr member is destroyed where
    // its forward-declared type is complete.
    ~CLumoraPluginEditor() override;

    void mouseEnter(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    int getParameterIndexAtPoint(int x, int y) override;
    // Returned by reference; no caller may keep it after the editor is gone.
    juce::TooltipWindow& getTooltipWindow() { return tooltipWindow; }

    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void sliderValueChanged(CSlider* slider) override;
    void sliderDragStarted(CSlider* slider) override;
    void sliderDragEnded(CSlider* slider) override;
    void buttonClicked(juce::Button* button) override;
    // Changes in press state are ignored; only finished clicks are handled, in buttonClicked.
    void buttonStateChanged(juce::Button*) override {}
    void labelTextChanged(juce::Label* label) override;
    void timerCallback() override;

private:
    void createSkins();
    void setSkin(int scheme);
    void createSkinToggles();
    void createTitleButton();
    void createLinkSwitch();
    // Builds a slider into the slot passed by reference, so one helper can fill either slider
    // member.
    void createParameterSlider(std::unique_ptr<CSlider>& slider, int index, const char* tooltip, int style);
    void createValueBox(std::unique_ptr<CTextBox>& box, const char* name, const char* tooltip, CSlider& slider);
    void createInputMenu();
    void createUnitButton(std::unique_ptr<CTransparentButton>& button);
    void createPad();
    void createPresetMenu();
    void createPages();

    void layoutControls();
    void showEngineState();
    void refreshFromProcessor();
    void updateInputRangeMenu(int highlightColour, float inputValue);
    void parameterSliderMoved(CSlider& slider, bool linked);
    void pitchSliderMoved(bool linked);
    void timbreSliderMoved(bool linked);
    void sendLinkedPair(int moved, bool linked);
    CSlider* linkedPartner(const CSlider* slider) const;
    void applyPresetAsGesture(int row);
    void showPage(juce::Component& page);
    void dismissMenus();
    void padChanged();
    void inputRangeChosen();
    void unitButtonClicked(CTransparentButton& button);
    void selectSkin(int scheme);
    void valueBoxEdited(CTextBox& box, CSlider& slider, int mode);
    void dismissForgottenMenus();
    void placeHandle(float timbre, float pitch, float level);
    void sendParameter(int index, float value);
    void showSliderValue(CTextBox& box, const CSlider& slider, int mode);
    void showValue(CTextBox& box, float value, int mode);
    int pitchMode() const;
    int timbreMode() const;
    CvnlLookAndFeel* skinAt(int scheme) const;
    // Static, so mapping a scheme number uses no editor state.
    static int shownScheme(int scheme);

    // A reference, so the processor must outlive this editor.
    CLumoraPlugin& plugin;
    // The processor's slider listener, which opens and closes host gestures.
    CSliderListenerBridge processorGestures;
    juce::ComponentBoundsConstrainer sizeLimits;
    // With no parent component, the tooltip window is placed on the desktop; tips appear after the
    // pointer has rested for 700 milliseconds.
    juce::TooltipWindow tooltipWindow{nullptr, 700};
    // Has JUCE handle the X events a paint left waiting (QueuedXEvents.h).
    juce::VBlankAttachment queuedEventReader;
    // Declared before the widgets so that every widget is gone before its skin.
    std::array<std::unique_ptr<CvnlLookAndFeel>, 2> skins;

    std::unique_ptr<CSlider> pitchSlider;
    std::unique_ptr<CSlider> timbreSlider;
    std::unique_ptr<CSliderButton> linkSwitch;
    std::unique_ptr<CTransparentButton> timbreUnitButton;
    std::unique_ptr<CTransparentButton> pitchUnitButton;
    std::unique_ptr<CTransparentButton> titleButton;
    std::unique_ptr<CTwoDimField> pad;
    std::unique_ptr<CTextBox> timbreBox;
    std::unique_ptr<CTextBox> pitchBox;
    std::unique_ptr<CMenuButton> inputMenu;
    std::unique_ptr<CMenuButton> presetMenu;
    std::unique_ptr<CvnlResizeableCornerComp> resizeCorner;
    std::unique_ptr<CAboutPage> aboutPage;
    std::unique_ptr<CSampleFreqWarningPage> warningPage;
    std::unique_ptr<juce::GroupComponent> skinGroup;
    // Two toggles, one for each of the two entries in skins.
    std::array<std::unique_ptr<juce::ToggleButton>, 2> skinToggles;
    int dismissTicks = 0;
    // The engine state the warning page was last set to.
    bool engineFailedShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CLumoraPluginEditor)
};
