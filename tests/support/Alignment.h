#pragma once

#include <cstdint>

// Whether the block starts on a multiple of alignment bytes.
inline bool alignedTo(const void* block, int alignment)
{
    return reinterpret_cast<std::uintptr_t>(block) % static_cast<std::uintptr_t>(alignment) == 0;
}
