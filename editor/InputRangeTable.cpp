/*
 * Maps an envelope order to the nearest menu row, and a row back to the Input parameter that
 * selects that row's order.
 */
#include "editor/InputRangeTable.h"

#include <cmath>

int findNearestInputRange(float order)
{
    float best = 1000.0f;
    int result = -1;
    for (int row = 0; row < kNumInputRanges; ++row)
    {
        const float distance = std::fabs(static_cast<float>(kInputRangeTable[row].value) - order);
        if (distance < best)
        {
            best = distance;
            result = row;
        }
    }
    return result;
}

float inputParameterOfRange(int row)
{
    // Inverse of order = 8 + 504 × parameter; row 3 (order 128) gives 120 / 504 ≈ 0.238.
    return static_cast<float>(kInputRangeTable[row].value - 8) / 504.0f;
}
