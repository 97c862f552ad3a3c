#include "foundation/VnlfMemHooks.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Each block carries its usable size just before it, so that a reallocation
// knows how much to keep without asking the runtime library.
constexpr std::size_t kHeaderBytes = 2 * sizeof(std::size_t);

std::size_t effectiveAlignment(int alignment)
{
    const std::size_t asked = alignment > 0 ? static_cast<std::size_t>(alignment) : 1;
    const std::size_t minimum = sizeof(void*) > kHeaderBytes ? sizeof(void*) : kHeaderBytes;
    return asked < minimum ? minimum : asked;
}

bool isPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

void* alignedAlloc(int bytes, int alignment)
{
    if (bytes < 0 || !isPowerOfTwo(alignment))
        return nullptr;
    const std::size_t align = effectiveAlignment(alignment);
    void* raw = nullptr;
    // The header sits in a prefix that is a whole number of alignments, so the
    // user block keeps the alignment asked for.
    const std::size_t prefix = align;
    if (posix_memalign(&raw, align, prefix + static_cast<std::size_t>(bytes)) != 0)
        return nullptr;
    auto* user = static_cast<unsigned char*>(raw) + prefix;
    std::size_t header[2] = {static_cast<std::size_t>(bytes), prefix};
    std::memcpy(user - kHeaderBytes, header, kHeaderBytes);
    return user;
}

void readHeader(void* block, std::size_t& bytes, std::size_t& prefix)
{
    std::size_t header[2];
    std::memcpy(header, static_cast<unsigned char*>(block) - kHeaderBytes, kHeaderBytes);
    bytes = header[0];
    prefix = header[1];
}

void alignedFree(void* block)
{
    if (block == nullptr)
        return;
    std::size_t bytes = 0;
    std::size_t prefix = 0;
    readHeader(block, bytes, prefix);
    std::free(static_cast<unsigned char*>(block) - prefix);
}

// Keeps the old block alive when the new one cannot be had.
void* alignedRealloc(void* block, int bytes, int alignment)
{
    if (block == nullptr)
        return alignedAlloc(bytes, alignment);
    if (bytes == 0)
    {
        alignedFree(block);
        return nullptr;
    }
    void* grown = alignedAlloc(bytes, alignment);
    if (grown == nullptr)
        return nullptr;
    std::size_t oldBytes = 0;
    std::size_t prefix = 0;
    readHeader(block, oldBytes, prefix);
    const std::size_t keep = oldBytes < static_cast<std::size_t>(bytes) ? oldBytes : static_cast<std::size_t>(bytes);
    std::memcpy(grown, block, keep);
    alignedFree(block);
    return grown;
}
} // namespace

const VnlfMemHooks vnlfDefaultMemHooks = {alignedAlloc, alignedRealloc, alignedFree};

VnlfMemHooks vnlfMemHooks = vnlfDefaultMemHooks;

void* vnlfMemAlloc(int bytes, int alignment)
{
    return vnlfMemHooks.allocHook(bytes, alignment);
}

void* vnlfMemRealloc(void* block, int bytes, int alignment)
{
    return vnlfMemHooks.reallocHook(block, bytes, alignment);
}

void vnlfMemFree(void* block)
{
    vnlfMemHooks.freeHook(block);
}
