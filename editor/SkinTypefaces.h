#pragma once

#include <cstddef>

// The skins' two embedded typefaces, each a zlib-compressed JUCE custom-typeface
// stream (tools/embed_typefaces.py writes them).
struct SkinTypefaces
{
    static const unsigned char typefaceA[];
    static const size_t typefaceASize;
    static const unsigned char typefaceB[];
    static const size_t typefaceBSize;
};
