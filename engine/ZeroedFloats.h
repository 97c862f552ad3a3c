#pragma once

#include "foundation/VnlfFunctionTable.h"

// A float block from the operation table, cleared; null when allocation fails.
inline float* allocZeroedFloats(int count)
{
    float* block = vnlfFunctionTable.vnlfAllocFloats(count);
    if (block != nullptr)
        vnlfFunctionTable.vnlfSetZero(block, count);
    return block;
}
