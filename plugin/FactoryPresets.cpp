#include "plugin/FactoryPresets.h"

// Frame-rate and sample-rate conversions: each factor is the ratio of the two
// rates in its name, 23.98 standing for 23.976.
const FactoryPreset kFactoryPresets[kNumFactoryPresets] = {
    {1.0f, 1.0f, 128.0f, "No Program"},
    {0.999f, 0.999f, 128.0f, "23.98 --> 24 fps"},
    {0.95904f, 0.95904f, 128.0f, "23.98 --> 25 fps"},
    {0.8f, 0.8f, 128.0f, "23.98 --> 29.97 fps"},
    {1.001001f, 1.001001f, 128.0f, "24    --> 23.98 fps"},
    {0.96f, 0.96f, 128.0f, "24    --> 25 fps"},
    {0.8008008f, 0.8008008f, 128.0f, "24    --> 29.97 fps"},
    {1.0427094f, 1.0427094f, 128.0f, "25    --> 23.98 fps"},
    {1.0416666f, 1.0416666f, 128.0f, "25    --> 24 fps"},
    {0.8341675f, 0.8341675f, 128.0f, "25    --> 29.97 fps"},
    {1.25f, 1.25f, 128.0f, "29.97 --> 23.98 fps"},
    {1.24875f, 1.24875f, 128.0f, "29.97 --> 24 fps"},
    {1.1988f, 1.1988f, 128.0f, "29.97 --> 25 fps"},
    {0.91875f, 0.91875f, 128.0f, "44.1  --> 48 kHz"},
    {1.0884354f, 1.0884354f, 128.0f, "48    --> 44.1 kHz"},
};
