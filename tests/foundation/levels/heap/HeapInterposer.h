#pragma once

// Counts, on the calling thread, every call of the C heap (malloc, calloc,
// realloc, memalign, posix_memalign, aligned_alloc) while it lives, including
// those of shared libraries such as FFTW, which the foundation's counters do
// not see. The program replaces the C heap functions, so it cannot run under
// a sanitizer.
class HeapInterposer
{
public:
    HeapInterposer();
    ~HeapInterposer();
    HeapInterposer(const HeapInterposer&) = delete;
    HeapInterposer& operator=(const HeapInterposer&) = delete;

    long calls() const;

private:
    long m_start;
};
