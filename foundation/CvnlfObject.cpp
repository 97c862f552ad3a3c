/*
 * Routes object allocation through the memory hooks at kVnlfObjectAlignment and yields null for
 * sizes the hooks' int argument cannot hold.
 */
#include "foundation/CvnlfObject.h"

#include "foundation/VnlfMemHooks.h"

#include <climits>

void* CvnlfObject::operator new(std::size_t bytes) noexcept
{
    if (bytes > static_cast<std::size_t>(INT_MAX))
        return nullptr;
    return vnlfMemAlloc(static_cast<int>(bytes), kVnlfObjectAlignment);
}

void CvnlfObject::operator delete(void* block) noexcept
{
    vnlfMemFree(block);
}
