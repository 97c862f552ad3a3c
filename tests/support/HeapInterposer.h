#pragma once

// Counts, on the calling thread, every call of the C heap (malloc, calloc,
// realloc, free, memalign, posix_memalign, aligned_alloc) while it lives,
// including those of shared libraries such as FFTW and of JUCE's containers,
// which the foundation's counters and operator new do not see. A program that
// links it replaces the C heap functions, so it cannot run under a sanitizer.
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
