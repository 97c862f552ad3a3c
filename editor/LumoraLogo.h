#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The plug-in's vector logo, stored as SVG text in the program's read-only data.
namespace LumoraLogo
{
extern const char svgData[];
extern const int svgDataSize;

// A drawable of its own for each caller; null only if the stored artwork were unreadable.
std::unique_ptr<juce::Drawable> createDrawable();
} // namespace LumoraLogo
