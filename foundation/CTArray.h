#pragma once

#include "foundation/VnlfFunctionTable.h"
#include "foundation/VnlfMemHooks.h"

#include <algorithm>
#include <climits>
#include <new>
#include <type_traits>
#include <utility>

// One array of value-initialised elements owned through the foundation's
// hooks. Float arrays come from the operation table's allocator, so they keep
// the alignment its level gives; other elements, or an alignment asked for,
// come straight from the hooks. Only allocate, resize and release touch the
// heap.
// It reads as a plain pointer, so that the algorithms' indexing and offsets
// stay pointer arithmetic on a block that itself never moves.
template <class T>
class CTArray
{
    static_assert(std::is_nothrow_default_constructible_v<T> && std::is_nothrow_destructible_v<T>,
                  "elements are made in place without a way to report a throw");

public:
    CTArray() = default;
    ~CTArray() { release(); }
    CTArray(const CTArray&) = delete;
    CTArray& operator=(const CTArray&) = delete;

    CTArray(CTArray&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
    {
    }

    CTArray& operator=(CTArray&& other) noexcept
    {
        if (this != &other)
        {
            release();
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
        }
        return *this;
    }

    // Frees what it held, then holds count elements; false (and empty) when
    // the count is negative, too large or memory runs out.
    bool allocate(int count)
    {
        if constexpr (std::is_same_v<T, float>)
            return adopt(count >= 0 ? vnlfFunctionTable.vnlfAllocFloats(count) : nullptr, count);
        else
            return allocate(count, std::max(static_cast<int>(alignof(T)), kVnlfObjectAlignment));
    }

    bool allocate(int count, int alignment)
    {
        void* block = fits(count) ? vnlfMemAlloc(count * static_cast<int>(sizeof(T)), alignment) : nullptr;
        return adopt(static_cast<T*>(block), count);
    }

    // Keeps the first elements, value-initialises those added; false, with
    // the array as it was, when memory runs out.
    bool resize(int count, int alignment)
    {
        static_assert(std::is_trivially_copyable_v<T>, "a reallocation moves the elements' bytes");
        if (!fits(count) || count == 0)
            return false;
        void* block = vnlfMemRealloc(m_data, count * static_cast<int>(sizeof(T)), alignment);
        if (block == nullptr)
            return false;
        m_data = static_cast<T*>(block);
        for (int i = m_size; i < count; ++i)
            new (m_data + i) T();
        m_size = count;
        return true;
    }

    void release()
    {
        if (m_data == nullptr)
            return;
        for (int i = m_size; i > 0; --i)
            m_data[i - 1].~T();
        vnlfMemFree(m_data);
        m_data = nullptr;
        m_size = 0;
    }

    T* data() const { return m_data; }
    int size() const { return m_size; }
    bool empty() const { return m_data == nullptr; }
    operator T*() const { return m_data; }

private:
    static bool fits(int count) { return count >= 0 && static_cast<long long>(count) * sizeof(T) <= INT_MAX; }

    bool adopt(T* block, int count)
    {
        release();
        if (block == nullptr)
            return false;
        for (int i = 0; i < count; ++i)
            new (block + i) T();
        m_data = block;
        m_size = count;
        return true;
    }

    T* m_data = nullptr;
    int m_size = 0;
};
