/*
 * Installs hooks that number every allocation and reallocation, return null for the one whose
 * number equals failAt, and otherwise forward to the hooks saved at construction while recording
 * each block they hand out in a set. All of this state is global and reset on construction, so
 * only one injector can be alive at a time.
 */
#include "tests/support/HookFailureInjector.h"

#include "foundation/VnlfMemHooks.h"

#include <set>

namespace
{
VnlfMemHooks saved;
long allocations = 0;
long failAtCall = 0;
bool didFail = false;
std::set<void*>* live = nullptr;

bool shouldFail()
{
    // The count starts at 1, so a failAt of zero or below never matches and nothing fails.
    if (++allocations != failAtCall)
        return false;
    didFail = true;
    return true;
}

void* injectedAlloc(int bytes, int alignment)
{
    if (shouldFail())
        return nullptr;
    void* block = saved.allocHook(bytes, alignment);
    if (block != nullptr)
        live->insert(block);
    return block;
}

void* injectedRealloc(void* block, int bytes, int alignment)
{
    if (shouldFail())
        return nullptr;
    void* moved = saved.reallocHook(block, bytes, alignment);
    // A zero-byte reallocation that returns null counts as released and leaves the set; a failed
    // nonzero one leaves the old block live.
    if (moved != nullptr || bytes == 0)
        live->erase(block);
    if (moved != nullptr)
        live->insert(moved);
    return moved;
}

void injectedFree(void* block)
{
    if (block != nullptr)
        live->erase(block);
    saved.freeHook(block);
}
} // namespace

HookFailureInjector::HookFailureInjector(long failAt)
{
    saved = vnlfMemHooks;
    allocations = 0;
    failAtCall = failAt;
    didFail = false;
    live = new std::set<void*>();
    vnlfMemHooks = {injectedAlloc, injectedRealloc, injectedFree};
}

HookFailureInjector::~HookFailureInjector()
{
    vnlfMemHooks = saved;
    delete live;
    live = nullptr;
}

bool HookFailureInjector::failed() const
{
    return didFail;
}

long HookFailureInjector::liveBlocks() const
{
    return static_cast<long>(live->size());
}
