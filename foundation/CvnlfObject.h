#pragma once

#include "foundation/VnlStatus.h"

#include <cstddef>
#include <utility>

// Base of every object that a factory makes through the allocation hooks. Its
// class-level allocation functions route a virtual delete back to the hooks;
// a failed allocation makes the new-expression yield null instead of throwing.
class CvnlfObject
{
public:
    virtual ~CvnlfObject() = default;

    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    // What construction made of the sub-allocations; a factory destroys an
    // object whose construction failed and reports kStatusOutOfMemory.
    VnlStatus constructionStatus() const { return m_constructionStatus; }

protected:
    CvnlfObject() = default;
    void setConstructionFailed() { m_constructionStatus = kStatusOutOfMemory; }

private:
    VnlStatus m_constructionStatus = kStatusOk;
};

// Steps 4 to 6 of every factory: allocate and construct through the hooks,
// destroy what failed to construct, hand out what succeeded.
template <class Object, class Interface, class... Args>
VnlStatus vnlfMakeObject(Interface** out, Args&&... args)
{
    Object* object = new Object(std::forward<Args>(args)...);
    if (object == nullptr)
        return kStatusOutOfMemory;
    if (object->constructionStatus() != kStatusOk)
    {
        delete object;
        return kStatusOutOfMemory;
    }
    *out = object;
    return kStatusOk;
}

// The generic destroyer of every object whose first virtual operation is its
// deleting destructor.
template <class Object>
VnlStatus destroyObject(Object** object)
{
    if (object == nullptr || *object == nullptr)
        return kStatusInvalidArgument;
    delete *object;
    *object = nullptr;
    return kStatusOk;
}
