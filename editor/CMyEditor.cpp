/*
 * Sets the font and turns the editor into a transparent number field.
 */
#include "editor/CMyEditor.h"

CMyEditor::CMyEditor(const juce::String& name, const juce::Font& font) : juce::TextEditor(name)
{
    setFont(font);
    setInputRestrictions(kMaxCharacters, "+-,.1234567890");
    setOpaque(false);
}
