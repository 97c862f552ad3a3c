/*
 * Per-parameter tables in kParamPitch, kParamTimbre, kParamInput order: names, normalised and
 * plain defaults, and pitcher push flags.
 */
#include "plugin/ParameterTables.h"

const char* const kParameterNames[kNumParameters] = {"Pitch", "Timbre", "Input"};
const float kParameterDefaults[kNumParameters] = {0.5f, 0.5f, 120.0f / 504.0f};
const float kParameterPlainDefaults[kNumParameters] = {1.0f, 1.0f, 128.0f};
const int kParameterChangeFlags[kNumParameters] = {kPushPitch, kPushFormant, kPushOrder};
