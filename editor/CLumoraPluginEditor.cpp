/*
 * Builds the plug-in window and keeps it and the processor in step in both directions. Slider,
 * box, button and pad callbacks move a slider, apply the link between Pitch and Timbre, send the
 * leading value to the processor and bracket the change with host gestures held in
 * processorGestures. Processor change messages are pulled in by refreshFromProcessor under the
 * callback lock. A 100 ms timer re-places the pad handle, follows the engine-failure warning and
 * closes forgotten menus. Window size and skin are written back into the processor, so a reopened
 * window restores them.
 */
#include "editor/CLumoraPluginEditor.h"

#include "editor/CAboutPage.h"
#include "editor/CMenuButton.h"
#include "editor/CSampleFreqWarningPage.h"
#include "editor/CSlider.h"
#include "editor/CSliderButton.h"
#include "editor/CTextBox.h"
#include "editor/CTransparentButton.h"
#include "editor/CTwoDimField.h"
#include "editor/CvnlLookAndFeel.h"
#include "editor/CvnlLookAndFeel2.h"
#include "editor/CvnlResizeableCornerComp.h"
#include "editor/ControlHighlightColour.h"
#include "editor/FactorText.h"
#include "editor/InputRangeTable.h"
#include "editor/LayoutConstants.h"
#include "editor/QueuedXEvents.h"
#include "editor/UserInterfaceTexts.h"
#include "plugin/CLumoraPlugin.h"
#include "plugin/ParameterTables.h"

#include <cmath>
#include <utility>

namespace
{
// Shared by the two skin toggles, so ticking one unticks the other.
constexpr int kSkinRadioGroup = 1234;
constexpr int kDefaultInputRangeId = 4;
constexpr int kTimerIntervalMs = 100;
// Counted in timer ticks of kTimerIntervalMs.
constexpr int kMenuDismissTicks = 12;
// Width in pixels of the shaded bands along the window edges.
constexpr int kEdgeShadeWidth = 32;

bool isOrContains(const juce::Component* control, const juce::Component* c)
{
    // A point over a child of a control counts as the control. `control` is dereferenced, so it
    // must not be null.
    return c == control || control->isParentOf(c);
}
} // namespace

CLumoraPluginEditor::CLumoraPluginEditor(CLumoraPlugin& processor)
    : CvnlAudioProcessorEditor(processor), plugin(processor), processorGestures(processor),
      queuedEventReader(this, [this] {
          // Queued events can only be read once the window has a peer, so the reader does nothing
          // while it is off screen.
          if (auto* const peer = getPeer())
              readQueuedXEvents(*peer);
      })
{
    // Creation order matters: skins come first so the title can take its colour, sliders before
    // their boxes and the pad, and boxes before the unit buttons, whose creation already formats
    // the box values through buttonClicked.
    createSkins();
    createSkinToggles();
    createTitleButton();
    createLinkSwitch();
    createParameterSlider(pitchSlider, kParamPitch, uiText::kPitchSliderTooltip, CSlider::kLinearVertical);
    createParameterSlider(timbreSlider, kParamTimbre, uiText::kTimbreSliderTooltip, CSlider::kLinearHorizontal);
    createValueBox(timbreBox, uiText::kTimbreBoxName, uiText::kTimbreBoxTooltip[0], *timbreSlider);
    createValueBox(pitchBox, uiText::kPitchBoxName, uiText::kPitchBoxTooltip[0], *pitchSlider);
    createInputMenu();
    createUnitButton(pitchUnitButton);
    createUnitButton(timbreUnitButton);
    createPad();
    createPresetMenu();
    showSliderValue(*timbreBox, *timbreSlider, timbreMode());
    showSliderValue(*pitchBox, *pitchSlider, pitchMode());
    createPages();

    // The corner resizes through sizeLimits, which only holds the pointer, so the limits can still
    // be set after it.
    resizeCorner = std::make_unique<CvnlResizeableCornerComp>(this, &sizeLimits);
    addAndMakeVisible(*resizeCorner);
    sizeLimits.setSizeLimits(kEditorSizeLimits.minWidth, kEditorSizeLimits.minHeight, kEditorSizeLimits.maxWidth,
                             kEditorSizeLimits.maxHeight);

    // The stored size is taken as it is; only the corner keeps to the limits.
    setSize(plugin.uiWidth, plugin.uiHeight);

    // Processor changes arrive as change messages and end in refreshFromProcessor.
    plugin.addChangeListener(this);
    setWantsKeyboardFocus(true);
    startTimer(kTimerIntervalMs);
    // Tells every child of the skin chosen in createSkins, including children added after it was
    // set.
    sendLookAndFeelChange();
}

CLumoraPluginEditor::~CLumoraPluginEditor()
{
    // Stops change messages before the editor is torn down.
    plugin.removeChangeListener(this);
    // A drag or pad press still held when the window closes would otherwise leave its host gesture
    // open.
    processorGestures.endOpenGestures();
    // Components must stop using a skin before the skins are destroyed along with the editor.
    tooltipWindow.setLookAndFeel(nullptr);
    setLookAndFeel(nullptr);
}

void CLumoraPluginEditor::createSkins()
{
    skins[0] = std::make_unique<CvnlLookAndFeel>();
    skins[1] = std::make_unique<CvnlLookAndFeel2>();
    setSkin(plugin.colourScheme);
}

// The tooltips float on the desktop, outside the window, so they are told of the skin too.
void CLumoraPluginEditor::setSkin(int scheme)
{
    setLookAndFeel(skinAt(scheme));
    tooltipWindow.setLookAndFeel(skinAt(scheme));
}

CvnlLookAndFeel* CLumoraPluginEditor::skinAt(int scheme) const
{
    // shownScheme keeps the index at 0 or 1, the two skins created in createSkins.
    return skins[static_cast<size_t>(shownScheme(scheme))].get();
}

// Any scheme the window did not write itself (a foreign saved state) shows the light skin.
int CLumoraPluginEditor::shownScheme(int scheme)
{
    // For example, 2 or -1 shows skin 0.
    return scheme == 1 ? 1 : 0;
}

void CLumoraPluginEditor::createSkinToggles()
{
    skinGroup = std::make_unique<juce::GroupComponent>(uiText::kSkinGroup, uiText::kSkinGroup);
    addAndMakeVisible(*skinGroup);
    const char* const texts[2] = {uiText::kSkinLight, uiText::kSkinDark};
    for (int i = 0; i < 2; ++i)
    {
        auto& toggle = skinToggles[static_cast<size_t>(i)];
        toggle = std::make_unique<juce::ToggleButton>(texts[i]);
        addAndMakeVisible(*toggle);
        toggle->setRadioGroupId(kSkinRadioGroup);
        toggle->setTooltip(uiText::kSkinTooltip);
        toggle->addListener(this);
        // Ticked without notification, so building the toggles does not call selectSkin.
        if (i == shownScheme(plugin.colourScheme))
            toggle->setToggleState(true, juce::dontSendNotification);
    }
}

void CLumoraPluginEditor::createTitleButton()
{
    titleButton = std::make_unique<CTransparentButton>(uiText::kTitle);
    addAndMakeVisible(*titleButton);
    titleButton->addListener(this);
    titleButton->setClickingTogglesState(false);
    titleButton->setTooltip(uiText::kTitleTooltip);
    titleButton->setFontHeight(32);
    // Set once: the title keeps the colour of the skin it was built with.
    const juce::Colour titleColour = skinAt(plugin.colourScheme)->getSkinColour(kColourTitleText);
    titleButton->setColour(juce::TextButton::textColourOnId, titleColour);
    titleButton->setColour(juce::TextButton::textColourOffId, titleColour);
}

void CLumoraPluginEditor::createLinkSwitch()
{
    linkSwitch = std::make_unique<CSliderButton>(uiText::kLinkName);
    addAndMakeVisible(*linkSwitch);
    linkSwitch->addListener(this);
    linkSwitch->setOn(plugin.linked, false);
    linkSwitch->setTooltip(uiText::kLinkTooltip);
}

void CLumoraPluginEditor::createParameterSlider(std::unique_ptr<CSlider>& slider, int index, const char* tooltip,
                                                int style)
{
    slider = std::make_unique<CSlider>(plugin.getParameterName(index));
    addAndMakeVisible(*slider);
    slider->addListener(this);
    // processorGestures turns the slider's drags into host gestures; the editor handles the value
    // itself.
    slider->addListener(&processorGestures);
    // The interval is the step that snapValue later rounds typed values to.
    slider->setRange(0.0, 1.0, static_cast<double>(0.000001f));
    slider->setTooltip(tooltip);
    slider->setSliderStyle(style);
    slider->setTextBoxStyle(CSlider::kNoTextBox, false, 0, 0);
    slider->setValue(plugin.getParameter(index), false, false);
    // A double-click returns the slider to the middle, 0.5.
    slider->setDoubleClickReturnValue(true, 0.5);
    // Lets mouseEnter see the mouse entering the slider, to light up its side of the pad.
    slider->addMouseListener(this, false);
}

void CLumoraPluginEditor::createValueBox(std::unique_ptr<CTextBox>& box, const char* name, const char* tooltip,
                                         CSlider& slider)
{
    box = std::make_unique<CTextBox>(name, juce::String());
    addAndMakeVisible(*box);
    box->addListener(this);
    box->setTooltip(tooltip);
    box->addMouseListener(this, true);
    box->setLinkedSlider(&slider);
}

void CLumoraPluginEditor::createInputMenu()
{
    inputMenu = std::make_unique<CMenuButton>(uiText::kInputMenu);
    addAndMakeVisible(*inputMenu);
    inputMenu->addListener(this);
    inputMenu->setClickingTogglesState(false);
    inputMenu->setTooltip(uiText::kInputMenuTooltip);
    // Menu ids run from 1 to kNumInputRanges; id n stands for table row n - 1.
    for (int id = 1; id <= kNumInputRanges; ++id)
        inputMenu->addItem(id, kInputRangeTable[id - 1].name, id == kDefaultInputRangeId);
    // -1 is passed on as the colour whenever the processor reports no highlight for the input
    // control.
    int colour = -1;
    const bool highlighted = plugin.getControlHighlight(kParamInput, &colour);
    updateInputRangeMenu(highlighted ? colour : -1, plugin.getParameter(kParamInput));
}

void CLumoraPluginEditor::createUnitButton(std::unique_ptr<CTransparentButton>& button)
{
    button = std::make_unique<CTransparentButton>(uiText::kUnitText[0]);
    addAndMakeVisible(*button);
    button->addListener(this);
    button->setClickingTogglesState(true);
    button->setTooltip(uiText::kUnitTooltip);
    button->setButtonText(uiText::kUnitText[0]);
    // Semitones are the unit a window opens with.
    button->setToggleState(true, juce::dontSendNotification);
    // Called directly so the toggled state takes effect at once: the text and tooltip switch to
    // mode 1 and the box is formatted in that unit.
    buttonClicked(button.get());
}

void CLumoraPluginEditor::createPad()
{
    pad = std::make_unique<CTwoDimField>();
    addAndMakeVisible(*pad);
    // Level 0 gives the handle no size yet; the timer brings in the real input level.
    placeHandle(static_cast<float>(timbreSlider->getValue()), static_cast<float>(pitchSlider->getValue()), 0.0f);
    pad->addChangeListener(this);
    pad->setLink(plugin.linked, plugin.linkOffset);
    // Indices 0 and 1 serve as both the processor's control index and the pad side.
    for (int j = 0; j < 2; ++j)
    {
        int colour = -1;
        const bool highlighted = plugin.getControlHighlight(j, &colour);
        pad->setHighlight(j, highlighted, colour);
    }
}

void CLumoraPluginEditor::createPresetMenu()
{
    presetMenu = std::make_unique<CMenuButton>(uiText::kPresetMenu);
    addAndMakeVisible(*presetMenu);
    presetMenu->addListener(this);
    presetMenu->setClickingTogglesState(false);
    presetMenu->setTooltip(uiText::kPresetMenuTooltip);
    // Row 0, the empty program, is not offered.
    for (int j = 1; j < plugin.getNumPresets(); ++j)
        presetMenu->addItem(j, plugin.getPresetName(j), false);
}

void CLumoraPluginEditor::createPages()
{
    aboutPage = std::make_unique<CAboutPage>();
    warningPage = std::make_unique<CSampleFreqWarningPage>();
    addChildComponent(*aboutPage);
    addChildComponent(*warningPage);
    // The about page shows when the window opens; the warning waits for showEngineState.
    aboutPage->setVisible(true);
    warningPage->setVisible(false);
}

void CLumoraPluginEditor::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    // The pad takes the width less kPadLeft on each side and leaves room below it for the menu row
    // and the bottom margin.
    pad->setBounds(kPadLeft, kPadTop, width - 2 * kPadLeft, height - kMenuButtonHeight - kPadTop - kPadBottomMargin);
    // The handle's pixel depends on the pad size, so it is placed again after every resize.
    placeHandle(static_cast<float>(timbreSlider->getValue()), static_cast<float>(pitchSlider->getValue()), 0.0f);
    layoutControls();
    aboutPage->setBounds(0, 0, width, height);
    warningPage->setBounds(0, 0, width, height);
    resizeCorner->setBounds(width - kResizeCornerSize, height - kResizeCornerSize, kResizeCornerSize,
                            kResizeCornerSize);
    // Stored in the processor so the next window opens at this size.
    plugin.uiWidth = width;
    plugin.uiHeight = height;
    // Because every resize calls this, a failed engine shows the warning when the window opens and
    // again after a resize, even if it was double-clicked away.
    showEngineState();
}

void CLumoraPluginEditor::showEngineState()
{
    // Remembered so timerCallback reacts only when the failure state changes.
    engineFailedShown = plugin.isEngineFailed();
    if (engineFailedShown)
        showPage(*warningPage);
    else
        warningPage->setVisible(false);
}

// An open menu would stay drawn over the page, and its choice would act on
// controls the page hides.
void CLumoraPluginEditor::showPage(juce::Component& page)
{
    dismissMenus();
    page.setVisible(true);
}

void CLumoraPluginEditor::dismissMenus()
{
    inputMenu->dismissMenu();
    presetMenu->dismissMenu();
}

void CLumoraPluginEditor::layoutControls()
{
    const juce::Rectangle<int> p = pad->getBounds();
    const int px = p.getX();
    const int py = p.getY();
    const int pw = p.getWidth();
    const int ph = p.getHeight();
    const float unitWidth = static_cast<float>(kMenuButtonWidth) * 0.4f;

    // The title takes 80% of the pad width but leaves at least 10 px; for example, pw 40 gives 32,
    // which leaves 8, so it becomes 30.
    int titleWidth = static_cast<int>(static_cast<float>(pw) * 0.8f + 0.5f);
    if (pw - titleWidth < 10)
        titleWidth = pw - 10;

    const int gap = kControlGap;
    // Pitch sits to the left of the pad and Timbre above it; the link switch fills the corner
    // where they meet, right-aligned with the pitch slider.
    pitchSlider->setBounds(px - kSliderThickness - gap, py, kSliderThickness, ph);
    timbreSlider->setBounds(px, py - kSliderThickness - gap, pw, kSliderThickness);
    linkSwitch->setBounds(pitchSlider->getX() + kSliderThickness - kLinkSwitchWidth, timbreSlider->getY(),
                          kLinkSwitchWidth, kLinkSwitchHeight);
    timbreBox->setBounds(px + pw + gap, timbreSlider->getY(), kValueBoxWidth, kValueBoxHeight);
    pitchBox->setBounds(linkSwitch->getX(), py + ph + gap, kValueBoxWidth, kValueBoxHeight);
    // The unit buttons overhang the right edge of their box.
    const std::pair<CTransparentButton*, CTextBox*> unitButtons[] = {{pitchUnitButton.get(), pitchBox.get()},
                                                                     {timbreUnitButton.get(), timbreBox.get()}};
    // Each button starts unitWidth - 6 left of its box's right edge and is unitWidth wide, so it
    // reaches 6 px past the box.
    for (const auto& [button, box] : unitButtons)
        button->setBounds(static_cast<int>(static_cast<float>(box->getRight()) - (unitWidth - 6.0f)), box->getY() + 1,
                          static_cast<int>(unitWidth), kValueBoxHeight);
    inputMenu->setBounds(timbreBox->getX(), timbreBox->getBottom() + gap, kMenuButtonWidth, kMenuButtonHeight);
    // The preset menu's bottom lines up with the pad's bottom.
    presetMenu->setBounds(timbreBox->getX(), py + ph - kMenuButtonHeight, kMenuButtonWidth, kMenuButtonHeight);
    // Centred under the pad, level with the pitch box.
    titleButton->setBounds(static_cast<int>(static_cast<float>(pw - titleWidth) * 0.5f + static_cast<float>(px)),
                           pitchBox->getY(), titleWidth, kMenuButtonHeight + 5);

    // The group's caption takes its top 16 px; the toggles overlap by 8.
    const int groupHeight = 2 * kValueBoxHeight + 16;
    // The group sits just above the preset menu, right of the pad.
    skinGroup->setBounds(px + pw + gap, presetMenu->getY() - groupHeight - gap, kValueBoxWidth, groupHeight);
    for (int i = 0; i < 2; ++i)
        skinToggles[static_cast<size_t>(i)]->setBounds(skinGroup->getX() + 3,
                                                       skinGroup->getY() + 16 + i * (kValueBoxHeight - 8),
                                                       kValueBoxWidth, kValueBoxHeight);
}

void CLumoraPluginEditor::paint(juce::Graphics& g)
{
    auto* skin = dynamic_cast<CvnlLookAndFeel*>(&getLookAndFeel());
    // Without the skin type nothing is painted, not even the background.
    if (skin == nullptr)
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float band = static_cast<float>(kEdgeShadeWidth);
    const juce::Colour shade = skin->getSkinColour(kColourEdgeShade);
    const juce::Colour clear = juce::Colours::transparentBlack;

    g.fillAll(skin->getSkinColour(kColourBackground));
    // The top band fades downward from the shade to transparent.
    g.setGradientFill(juce::ColourGradient(shade, 0.0f, 0.0f, clear, 0.0f, band, false));
    g.fillRect(0.0f, 0.0f, w, band);
    const struct
    {
        juce::ColourGradient gradient;
        juce::Rectangle<float> area;
    } bands[] = {
        {{shade, 0.0f, 0.0f, clear, band, 0.0f, false}, {0.0f, 0.0f, band, h}},
        {{shade, w, h, clear, w - band, h, false}, {w - band, 0.0f, band, h}},
        {{shade, w, h, clear, w, h - band, false}, {0.0f, h - band, w, band}},
    };
    for (const auto& b : bands)
    {
        // Restores the graphics state after each band, so one band's gradient does not carry into
        // the next fill.
        const juce::Graphics::ScopedSaveState saved(g);
        g.setGradientFill(b.gradient);
        g.fillRect(b.area);
    }
}

int CLumoraPluginEditor::getParameterIndexAtPoint(int x, int y)
{
    const juce::Component* const c = getComponentAt(x, y);
    // Pitch is checked first, then Timbre, then the input menu; any other point gives -1.
    if (isOrContains(pitchSlider.get(), c) || isOrContains(pitchBox.get(), c))
        return kParamPitch;
    if (isOrContains(timbreSlider.get(), c) || isOrContains(timbreBox.get(), c))
        return kParamTimbre;
    if (isOrContains(inputMenu.get(), c))
        return kParamInput;
    return -1;
}

void CLumoraPluginEditor::mouseEnter(const juce::MouseEvent& event)
{
    const juce::Component* const c = event.eventComponent;
    // Any other component, the editor itself included, clears both hover marks.
    const bool pitch = c == pitchSlider.get() || c == pitchBox.get();
    const bool timbre = c == timbreSlider.get() || c == timbreBox.get();
    pad->setHover(pitch, timbre);
}

void CLumoraPluginEditor::sliderValueChanged(CSlider* slider)
{
    // The link is read from the switch, which already shows the new state when the switch itself
    // changed.
    const bool linked = linkSwitch->isOn();
    if (slider == linkSwitch.get())
    {
        // The pad's link is only updated when the processor's setLink returns true.
        if (plugin.setLink(linked))
            pad->setLink(plugin.linked, plugin.linkOffset);
    }
    else if (slider == pitchSlider.get() || slider == timbreSlider.get())
        parameterSliderMoved(*slider, linked);
    // Re-placed from the processor's values, so the handle shows what the processor took after any
    // clamping.
    placeHandle(plugin.getParameter(kParamTimbre), plugin.getParameter(kParamPitch), plugin.inputLevel);
}

// A change that no drag carries (an Alt-click, a typed value, a click on the
// pad, the wheel over a box) is a host gesture of its own, of both sides
// while linked.
void CLumoraPluginEditor::parameterSliderMoved(CSlider& slider, bool linked)
{
    // A slider drag already holds its gesture open; any other change opens its own gestures on the
    // slider and, when linked, its partner, and closes them after the value is sent.
    const bool ownGesture = !processorGestures.isOpen(slider);
    if (ownGesture)
    {
        processorGestures.sliderDragStarted(&slider);
        sliderDragStarted(&slider);
    }
    if (&slider == pitchSlider.get())
        pitchSliderMoved(linked);
    else
        timbreSliderMoved(linked);
    if (ownGesture)
    {
        processorGestures.sliderDragEnded(&slider);
        sliderDragEnded(&slider);
    }
}

// While linked, Timbre keeps its offset above Pitch; Pitch stops where Timbre would leave 0..1.
void CLumoraPluginEditor::pitchSliderMoved(bool linked)
{
    float d = static_cast<float>(pitchSlider->getValue());
    const float c = plugin.linkOffset;
    if (linked)
    {
        // For example, offset 0.3 and Pitch 0.8 give 1.1, so Pitch stops at 0.7 and Timbre goes to
        // 1.0.
        if (c + d > 1.0f)
        {
            d = 1.0f - c;
            pitchSlider->setValue(d, false, false);
        }
        else if (c + d < 0.0f)
        {
            d = -c;
            pitchSlider->setValue(d, false, false);
        }
        timbreSlider->setValue(c + d, false, false);
    }
    // Sent after clamping, so the processor gets the value the slider shows.
    sendLinkedPair(kParamPitch, linked);
    showValue(*pitchBox, d, pitchMode());
    if (linked)
        showSliderValue(*timbreBox, *timbreSlider, timbreMode());
}

void CLumoraPluginEditor::timbreSliderMoved(bool linked)
{
    float d = static_cast<float>(timbreSlider->getValue());
    const float c = plugin.linkOffset;
    if (linked)
    {
        // For example, offset 0.3 and Timbre 0.2 give -0.1, so Timbre stops at 0.3 and Pitch goes
        // to 0.
        if (d - c > 1.0f)
        {
            d = c + 1.0f;
            timbreSlider->setValue(d, false, false);
        }
        else if (d - c < 0.0f)
        {
            d = c;
            timbreSlider->setValue(d, false, false);
        }
        pitchSlider->setValue(d - c, false, false);
    }
    sendLinkedPair(kParamTimbre, linked);
    showValue(*timbreBox, d, timbreMode());
    if (linked)
        showSliderValue(*pitchBox, *pitchSlider, pitchMode());
}

// Linked, only the side the processor's link keeps is sent: the processor
// moves the partner to it and tells the host of the partner, once.
void CLumoraPluginEditor::sendLinkedPair(int moved, bool linked)
{
    // Unlinked, the moved side itself is sent.
    const int sent = linked ? plugin.linkLeader() : moved;
    const CSlider& slider = sent == kParamPitch ? *pitchSlider : *timbreSlider;
    sendParameter(sent, static_cast<float>(slider.getValue()));
}

// While linked, a gesture on one slider moves both parameters, so the host hears of both.
void CLumoraPluginEditor::sliderDragStarted(CSlider* slider)
{
    // There is no partner when unlinked or when the slider is the link switch.
    if (CSlider* const other = linkedPartner(slider))
        processorGestures.sliderDragStarted(other);
}

void CLumoraPluginEditor::sliderDragEnded(CSlider* slider)
{
    if (CSlider* const other = linkedPartner(slider))
        processorGestures.sliderDragEnded(other);
}

CSlider* CLumoraPluginEditor::linkedPartner(const CSlider* slider) const
{
    // Follows the processor's link state, not the switch.
    if (!plugin.linked)
        return nullptr;
    if (slider == timbreSlider.get())
        return pitchSlider.get();
    if (slider == pitchSlider.get())
        return timbreSlider.get();
    return nullptr;
}

void CLumoraPluginEditor::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    // Any source other than the pad is taken to be the processor.
    if (source == static_cast<juce::ChangeBroadcaster*>(pad.get()))
        padChanged();
    else
        refreshFromProcessor();
}

// A pad drag moves Pitch and Timbre at once: both host gestures open and close
// together, linked or not, with the values set in between. A press and release
// that both came before this message still open the gestures they close. While
// linked only Pitch is taken; Timbre follows it.
void CLumoraPluginEditor::padChanged()
{
    // Taking the state resets it, so each press and release opens and closes the gestures only
    // once.
    const int dragState = pad->takeDragState();
    const bool linked = plugin.linked;
    float x = 0.0f;
    float y = 0.0f;
    // Pad y grows downward, so Pitch is 1 - y.
    pad->getPosition(x, y);
    if (dragState != CBalloon::kDragNothingNew)
    {
        processorGestures.sliderDragStarted(pitchSlider.get());
        processorGestures.sliderDragStarted(timbreSlider.get());
    }
    // A side on which the handle still shows the processor's value is left
    // alone: taking it back through the pad's arithmetic could move it a step.
    if (y != 1.0f - plugin.getParameter(kParamPitch))
        pitchSlider->setValue(1.0f - y, true, true);
    // These setValue calls notify the editor, and parameterSliderMoved finds the gestures opened
    // above already open, so it adds none of its own.
    if (!linked && x != plugin.getParameter(kParamTimbre))
        timbreSlider->setValue(x, true, true);
    if (dragState == CBalloon::kDragEnded)
    {
        processorGestures.sliderDragEnded(pitchSlider.get());
        processorGestures.sliderDragEnded(timbreSlider.get());
    }
}

void CLumoraPluginEditor::buttonClicked(juce::Button* button)
{
    if (button == inputMenu.get())
        inputRangeChosen();
    else if (button == presetMenu.get())
    {
        // The menu also fires when it is opened or closed without a choice; only a chosen item
        // applies a preset.
        if (presetMenu->wasItemChosen())
            applyPresetAsGesture(presetMenu->getSelectedId());
    }
    else if (button == pitchUnitButton.get() || button == timbreUnitButton.get())
        unitButtonClicked(*static_cast<CTransparentButton*>(button));
    else if (button == titleButton.get())
        showPage(*aboutPage);
    else
    {
        // The radio group switches the other toggle off, which changes nothing.
        for (int scheme = 0; scheme < 2; ++scheme)
            if (button == skinToggles[static_cast<size_t>(scheme)].get() && button->getToggleState())
                selectSkin(scheme);
    }
}

// A preset sets Pitch and Timbre: one host gesture for each that changes.
void CLumoraPluginEditor::applyPresetAsGesture(int row)
{
    float pitch = 0.0f;
    float timbre = 0.0f;
    // A row the processor has no values for changes nothing.
    if (!plugin.presetValues(row, pitch, timbre))
        return;
    if (pitch != plugin.getParameter(kParamPitch))
        processorGestures.sliderDragStarted(pitchSlider.get());
    if (timbre != plugin.getParameter(kParamTimbre))
        processorGestures.sliderDragStarted(timbreSlider.get());
    // The preset is applied between the opened gestures and their ends, so the host sees the
    // values change inside them.
    plugin.applyPreset(row);
    processorGestures.sliderDragEnded(pitchSlider.get());
    processorGestures.sliderDragEnded(timbreSlider.get());
}

// The click that opens the menu and a menu closed without a choice change
// nothing, nor does the range the engine already runs with; another range
// chosen is one host gesture.
void CLumoraPluginEditor::inputRangeChosen()
{
    // Menu ids are rows plus one.
    const int row = inputMenu->getSelectedId() - 1;
    if (!inputMenu->wasItemChosen() || !juce::isPositiveAndBelow(row, kNumInputRanges))
        return;
    const float order = plugin.parameterToPlain(kParamInput, plugin.getParameter(kParamInput));
    // Adding 0.1 before truncating keeps a plain value a little below a whole number on that
    // number; for example, 2.95 becomes 3.
    if (static_cast<int>(order + 0.1f) == kInputRangeTable[row].value)
        return;
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")
    plugin.beginParameterChangeGesture(kParamInput);
    plugin.setParameterNotifyingHost(kParamInput, inputParameterOfRange(row));
    plugin.endParameterChangeGesture(kParamInput);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

void CLumoraPluginEditor::unitButtonClicked(CTransparentButton& button)
{
    // A ticked button selects mode 1, an unticked one mode 0.
    const int mode = button.getToggleState() ? 1 : 0;
    button.setButtonText(uiText::kUnitText[mode]);
    if (&button == pitchUnitButton.get())
    {
        showSliderValue(*pitchBox, *pitchSlider, mode);
        pitchBox->setTooltip(uiText::kPitchBoxTooltip[mode]);
    }
    else
    {
        showSliderValue(*timbreBox, *timbreSlider, mode);
        timbreBox->setTooltip(uiText::kTimbreBoxTooltip[mode]);
    }
}

void CLumoraPluginEditor::selectSkin(int scheme)
{
    setSkin(scheme);
    // Stored in the processor so the next window opens with this skin.
    plugin.colourScheme = scheme;
    repaint();
}

void CLumoraPluginEditor::labelTextChanged(juce::Label* label)
{
    // An emptied box shows the current value again instead of sending anything.
    if (label->getText().isEmpty())
    {
        showSliderValue(*timbreBox, *timbreSlider, timbreMode());
        showSliderValue(*pitchBox, *pitchSlider, pitchMode());
    }
    else if (label == timbreBox.get())
        valueBoxEdited(*timbreBox, *timbreSlider, timbreMode());
    else if (label == pitchBox.get())
        valueBoxEdited(*pitchBox, *pitchSlider, pitchMode());
}

// A typed value reaches the processor through its slider, which keeps it in 0..1.
// A text without a value (a negative percentage) brings the current value back.
void CLumoraPluginEditor::valueBoxEdited(CTextBox& box, CSlider& slider, int mode)
{
    // parseFactorText gives NaN for text without a value.
    const float typed = parseFactorText(box.getText(), mode);
    if (std::isnan(typed))
    {
        showSliderValue(box, slider, mode);
        return;
    }
    // Snapped to the slider's interval, so a typed value that rounds to the current one sends
    // nothing.
    const double snapped = static_cast<float>(slider.snapValue(typed, false));
    if (snapped == slider.getValue())
        return;
    // Notifying setValue goes through sliderValueChanged, which opens a gesture for the change and
    // applies the link.
    slider.setValue(snapped, true, true);
    showSliderValue(box, slider, mode);
}

void CLumoraPluginEditor::refreshFromProcessor()
{
    float pitch;
    float timbre;
    float input;
    bool linked;
    float offset;
    int colour[kNumParameters] = {-1, -1, -1};
    bool highlighted[kNumParameters];
    {
        // Everything is read under the processor's callback lock, so the values come from one
        // moment relative to the audio callback.
        const juce::ScopedLock lock(plugin.getCallbackLock());
        pitch = plugin.getParameter(kParamPitch);
        timbre = plugin.getParameter(kParamTimbre);
        input = plugin.getParameter(kParamInput);
        linked = plugin.linked;
        offset = plugin.linkOffset;
        for (int i = 0; i < kNumParameters; ++i)
            highlighted[i] = plugin.getControlHighlight(i, &colour[i]);
    }

    pad->setHighlight(kParamPitch, highlighted[kParamPitch], colour[kParamPitch]);
    pad->setHighlight(kParamTimbre, highlighted[kParamTimbre], colour[kParamTimbre]);
    linkSwitch->setOn(linked, false);
    // A control surface holding one side of a linked pair moves the other.
    const bool timbreFollows = linked && !highlighted[kParamTimbre];
    // For example, linked with Pitch 0.4, offset 0.2 and Timbre not highlighted, Timbre becomes
    // 0.6. Pitch only follows when Timbre is held and Pitch is not.
    const bool pitchFollows = linked && highlighted[kParamTimbre] && !highlighted[kParamPitch];
    if (timbreFollows)
        timbre = pitch + offset;
    else if (pitchFollows)
        pitch = timbre - offset;
    updateInputRangeMenu(highlighted[kParamInput] ? colour[kParamInput] : -1, input);
    pad->setLink(linked, offset);
    placeHandle(timbre, pitch, plugin.inputLevel);
    // Exchanging clears the flag, so each report of MIDI activity flashes the pad once.
    if (plugin.midiActivity.exchange(false))
        pad->startFlash(true);
    // Set without notification, so these updates send nothing back to the processor.
    pitchSlider->setValue(pitch, false, false);
    timbreSlider->setValue(timbre, false, false);
    showSliderValue(*timbreBox, *timbreSlider, timbreMode());
    showSliderValue(*pitchBox, *pitchSlider, pitchMode());
    // Told to the processor only: the host already has the value it set.
    if (timbreFollows)
        plugin.setParameter(kParamTimbre, timbre);
    else if (pitchFollows)
        plugin.setParameter(kParamPitch, pitch);
    // A stored size changed on the processor side resizes the window.
    setSize(plugin.uiWidth, plugin.uiHeight);
}

void CLumoraPluginEditor::updateInputRangeMenu(int highlightColour, float inputValue)
{
    auto* const skin = dynamic_cast<CvnlLookAndFeel*>(&getLookAndFeel());
    // Black is used when the current look and feel is not the skin type.
    const juce::Colour caption = skin != nullptr ? skin->getSkinColour(kColourCaption) : juce::Colours::black;
    inputMenu->setColour(juce::TextButton::textColourOnId, controlHighlightColour(highlightColour, caption));
    // Maps the 0..1 parameter to 8..512 before finding the nearest table row; for example, 0.5
    // becomes 260.
    const int row = findNearestInputRange(inputValue * 504.0f + 8.0f);
    inputMenu->setSelectedId(row + 1, false);
}

void CLumoraPluginEditor::timerCallback()
{
    // Read without a lock: a torn pair only misplaces the handle until the next tick.
    placeHandle(plugin.getParameter(kParamTimbre), plugin.getParameter(kParamPitch), plugin.inputLevel);
    // The host may prepare again at another rate while the window is open. A
    // warning the user has double-clicked away stays away until the state changes.
    if (plugin.isEngineFailed() != engineFailedShown)
        showEngineState();
    // Only while a modal component such as an open menu is up.
    if (juce::Component::getCurrentlyModalComponent() != nullptr)
        dismissForgottenMenus();
}

// A menu left open while the mouse is far from the window closes after 1.3 s.
void CLumoraPluginEditor::dismissForgottenMenus()
{
    const juce::Point<int> mouse = getMouseXYRelative();
    // The near region reaches 30 px into the window from its top-left corner and extends 120 px
    // past its right edge and 500 px below it.
    const bool near = mouse.x > 30 && mouse.y > 30 && mouse.x < getWidth() + 120 && mouse.y < getHeight() + 500;
    if (near)
    {
        // Any visit near the window restarts the count.
        dismissTicks = 0;
        return;
    }
    // Post-increment: the twelfth far tick leaves the counter at 12, so the thirteenth closes the
    // menus.
    if (dismissTicks++ < kMenuDismissTicks)
        return;
    dismissMenus();
    dismissTicks = 0;
}

void CLumoraPluginEditor::placeHandle(float timbre, float pitch, float level)
{
    // The pad's y grows downward, so Pitch 1 places the handle at the top.
    pad->setPosition(timbre, 1.0f - pitch, level);
}

void CLumoraPluginEditor::sendParameter(int index, float value)
{
    // The warning macros only silence the deprecation of setParameterNotifyingHost in JUCE.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")
    plugin.setParameterNotifyingHost(index, value);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

void CLumoraPluginEditor::showSliderValue(CTextBox& box, const CSlider& slider, int mode)
{
    showValue(box, static_cast<float>(slider.getValue()), mode);
}

// Setting a label's text closes its editor and drops what was typed, so a box
// being edited keeps the user's text until the edit ends.
void CLumoraPluginEditor::showValue(CTextBox& box, float value, int mode)
{
    if (box.isBeingEdited())
        return;
    juce::String text;
    // The text is formatted in the box's unit, mode 0 or 1.
    formatFactorText(value, text, mode);
    box.setText(text, juce::dontSendNotification);
}

int CLumoraPluginEditor::pitchMode() const
{
    return pitchUnitButton->getToggleState() ? 1 : 0;
}

int CLumoraPluginEditor::timbreMode() const
{
    return timbreUnitButton->getToggleState() ? 1 : 0;
}
