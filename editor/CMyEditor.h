#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The text editor of a value box: it takes at most eight characters of a
// number ("+-,.1234567890") and lets the box's fill show through.
class CMyEditor : public juce::TextEditor
{
public:
    static constexpr int kMaxCharacters = 8;

    CMyEditor(const juce::String& name, const juce::Font& font);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CMyEditor)
};
