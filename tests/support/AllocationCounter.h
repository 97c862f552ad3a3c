#pragma once

// Counts, on the calling thread, every global operator new and every
// allocation or reallocation through the foundation's hooks while it lives.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    long heapAllocations() const;
    long hookAllocations() const;
    long total() const { return heapAllocations() + hookAllocations(); }

private:
    long m_heapStart;
    long m_hookStart;
};
