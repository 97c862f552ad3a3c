/*
 * Defines the C heap entry points themselves, so that calls from anywhere in the process, shared
 * libraries included, land here first. Each call bumps a per-thread tally while an interposer is
 * alive on that thread, then forwards to glibc's internal __libc_ functions, which do the real
 * work. An interposer reports the tally's growth since its own construction.
 */
#include "tests/support/HeapInterposer.h"

#include <cerrno>
#include <cstddef>

extern "C" void* __libc_malloc(std::size_t bytes);
extern "C" void* __libc_calloc(std::size_t count, std::size_t bytes);
extern "C" void* __libc_realloc(void* block, std::size_t bytes);
extern "C" void* __libc_memalign(std::size_t alignment, std::size_t bytes);
extern "C" void __libc_free(void* block);

namespace
{
thread_local long heapCalls = 0;
// A depth, not a flag, so nested interposers keep counting until the outermost one ends.
thread_local int counting = 0;

void count()
{
    if (counting > 0)
        ++heapCalls;
}
} // namespace

extern "C" void* malloc(std::size_t bytes)
{
    count();
    return __libc_malloc(bytes);
}

extern "C" void* calloc(std::size_t count_, std::size_t bytes)
{
    count();
    return __libc_calloc(count_, bytes);
}

extern "C" void* realloc(void* block, std::size_t bytes)
{
    count();
    return __libc_realloc(block, bytes);
}

// Frees count as calls too, so one allocation and its release make two.
extern "C" void free(void* block)
{
    count();
    __libc_free(block);
}

extern "C" void* memalign(std::size_t alignment, std::size_t bytes)
{
    count();
    return __libc_memalign(alignment, bytes);
}

// Both aligned_alloc and posix_memalign go through __libc_memalign.
extern "C" void* aligned_alloc(std::size_t alignment, std::size_t bytes)
{
    count();
    return __libc_memalign(alignment, bytes);
}

extern "C" int posix_memalign(void** block, std::size_t alignment, std::size_t bytes)
{
    count();
    *block = __libc_memalign(alignment, bytes);
    return *block != nullptr ? 0 : ENOMEM;
}

HeapInterposer::HeapInterposer() : m_start(heapCalls)
{
    ++counting;
}

HeapInterposer::~HeapInterposer()
{
    --counting;
}

long HeapInterposer::calls() const
{
    return heapCalls - m_start;
}
