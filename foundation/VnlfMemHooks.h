#pragma once

// The process-wide allocation hooks: every object and sample buffer of the
// signal-processing libraries goes through them.
struct VnlfMemHooks
{
    void* (*allocHook)(int bytes, int alignment);
    void* (*reallocHook)(void* block, int bytes, int alignment);
    void (*freeHook)(void* block);
};

// Replaceable only while no block from the hooks in place is alive (tests
// wrap the defaults to count or fail allocations).
extern VnlfMemHooks vnlfMemHooks;

// The runtime library's aligned functions that the hooks start with.
extern const VnlfMemHooks vnlfDefaultMemHooks;

void* vnlfMemAlloc(int bytes, int alignment);
void* vnlfMemRealloc(void* block, int bytes, int alignment);
void vnlfMemFree(void* block);

// Alignment of every object a factory makes: 8 in the 64-bit build, 4 in the 32-bit one.
constexpr int kVnlfObjectAlignment = static_cast<int>(sizeof(void*));
