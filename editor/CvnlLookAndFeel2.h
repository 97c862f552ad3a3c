#pragma once

#include "editor/CvnlLookAndFeel.h"

// The dark skin: the light skin with part of the JUCE colours, the skin colour
// table and the shade amount changed.
class CvnlLookAndFeel2 : public CvnlLookAndFeel
{
public:
    CvnlLookAndFeel2();

    juce::Colour getSkinColour(int index) override;
    float getShadeAmount() override;

private:
    void setDarkJuceColours();
};
