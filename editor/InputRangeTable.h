#pragma once

// The input frequency ranges of the input menu, by falling envelope order;
// row r is menu item r + 1.
struct InputRange
{
    const char* name;
    int value;
};

constexpr int kNumInputRanges = 7;
constexpr InputRange kInputRangeTable[kNumInputRanges] = {
    {"Lowest Freqs (0.49)", 256}, {"Lower Freqs (0.37)", 192}, {"Low Freqs (0.30)", 160}, {"Normal Freqs (0.24)", 128},
    {"High Freqs (0.13)", 72},    {"Higher Freqs (0.07)", 42}, {"Highest Freqs (0.04)", 30},
};

// The row whose order is nearest to the given one, the earlier row on a tie;
// -1 when every row is 1000 or more away.
int findNearestInputRange(float order);

// The Input parameter that selects a row's order.
float inputParameterOfRange(int row);
