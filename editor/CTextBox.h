#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CSlider;

// A value box: a one-line label that a click edits in place. Its text editor is
// a child laid over the box inside the plug-in's window, so it is drawn with the
// window and moves with it. While the edit lasts, a click elsewhere ends it, as
// do Return, Escape and a loss of focus; no modal loop runs. The mouse wheel
// moves the linked slider.
class CTextBox : public juce::Label
{
public:
    CTextBox(const juce::String& name, const juce::String& text);
    ~CTextBox() override;

    void setLinkedSlider(CSlider* slider) { linkedSlider = slider; }

    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void lookAndFeelChanged() override;
    void paint(juce::Graphics& g) override;

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    void paintText(juce::Graphics& g, float corner) const;
    void paintEditingFill(juce::Graphics& g, juce::Colour accent, float corner) const;
    void paintOutline(juce::Graphics& g, float corner, float alpha) const;

    CSlider* linkedSlider = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CTextBox)
};
