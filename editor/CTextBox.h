#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CMyEditor;
class CSlider;

// A value box: a one-line label that a click edits in place. Its text editor
// floats above everything as a temporary window of its own over the box, and the
// box stays modal until the edit ends (Return, Escape, a click elsewhere or the
// editor losing the focus). The mouse wheel moves the linked slider.
class CTextBox : public juce::Label
{
public:
    CTextBox(const juce::String& name, const juce::String& text);
    ~CTextBox() override;

    void setLinkedSlider(CSlider* slider) { linkedSlider = slider; }

    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void lookAndFeelChanged() override;
    void paint(juce::Graphics& g) override;
    bool canModalEventBeSentToComponent(const juce::Component* target) override;

protected:
    juce::TextEditor* createEditorComponent() override;
    void editorShown(juce::TextEditor* editor) override;
    void editorAboutToBeHidden(juce::TextEditor* editor) override;
    void resized() override;
    void moved() override;
    void textEditorTextChanged(juce::TextEditor& editor) override;

private:
    // Whether there is a floating editor, now placed over the box.
    bool keepEditorOverBox();
    void paintText(juce::Graphics& g, float corner) const;
    void paintEditingFill(juce::Graphics& g, juce::Colour accent, float corner) const;
    void paintOutline(juce::Graphics& g, float corner, float alpha) const;

    CMyEditor* floatingEditor = nullptr;
    CSlider* linkedSlider = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CTextBox)
};
