#pragma once

constexpr int kNumParameters = 3;
constexpr int kParamPitch = 0;
constexpr int kParamTimbre = 1;
constexpr int kParamInput = 2;

extern const char* const kParameterNames[kNumParameters];
extern const float kParameterDefaults[kNumParameters];
extern const float kParameterPlainDefaults[kNumParameters];

// What a change of each parameter pushes to the pitcher.
enum ParameterChangeFlag : int
{
    kPushPitch = 1,
    kPushFormant = 2,
    kPushOrder = 4,
};
extern const int kParameterChangeFlags[kNumParameters];
