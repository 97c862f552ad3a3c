#pragma once

#include <juce_graphics/juce_graphics.h>

// A rounded panel of width × height inset on every side, filled with fill and
// darkened towards dark along its left, top and right edges; the bottom edge
// stays plain.
void paintShadedPanel(juce::Graphics& g, juce::Colour fill, juce::Colour dark, float width, float height,
                      float inset, float corner);
