/*
 * Replaces the global operator new and delete so that every new bumps a per-thread tally, and
 * wraps the foundation's alloc and realloc hooks so that they bump a second one. A counter reports
 * how far each tally has grown since it was constructed. The first counter alive on a thread
 * installs the wrapping hooks and the last one to end restores the saved ones.
 */
#include "tests/support/AllocationCounter.h"

#include "foundation/VnlfMemHooks.h"

#include <cstdlib>
#include <new>

namespace
{
// Both tallies only grow, and each counter reads a difference from its start, so they never need
// resetting.
thread_local long heapCount = 0;
thread_local long hookCount = 0;
thread_local int counters = 0;
VnlfMemHooks saved;

// Counts, then forwards to the hook that was installed before the first counter, so the allocation
// itself is unchanged.
void* countingAlloc(int bytes, int alignment)
{
    ++hookCount;
    return saved.allocHook(bytes, alignment);
}

void* countingRealloc(void* block, int bytes, int alignment)
{
    ++hookCount;
    return saved.reallocHook(block, bytes, alignment);
}
} // namespace

AllocationCounter::AllocationCounter() : m_heapStart(heapCount), m_hookStart(hookCount)
{
    // Only the outermost counter on this thread swaps the hooks; a nested one saving the counting
    // hooks as the originals would make countingAlloc forward to itself without end.
    if (counters++ == 0)
    {
        saved = vnlfMemHooks;
        // Frees pass straight through, since only allocations are counted.
        vnlfMemHooks = {countingAlloc, countingRealloc, saved.freeHook};
    }
}

AllocationCounter::~AllocationCounter()
{
    if (--counters == 0)
        vnlfMemHooks = saved;
}

long AllocationCounter::heapAllocations() const
{
    return heapCount - m_heapStart;
}

long AllocationCounter::hookAllocations() const
{
    return hookCount - m_hookStart;
}

void* operator new(std::size_t bytes)
{
    ++heapCount;
    // A zero-byte request asks malloc for one byte, so each new yields a distinct non-null block;
    // a failed malloc throws as the throwing form must.
    if (void* block = std::malloc(bytes == 0 ? 1 : bytes))
        return block;
    throw std::bad_alloc();
}

void* operator new[](std::size_t bytes)
{
    return operator new(bytes);
}

void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept
{
    // The nothrow form counts too, but hands back null on failure instead of throwing.
    ++heapCount;
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept
{
    return operator new(bytes, tag);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}
