#include "plugin/vst/VstInstanceRegistry.h"

#include <algorithm>
#include <new>
#include <utility>

namespace
{
std::atomic<VstInstanceRegistry::Record*> head{nullptr};

// Frees every record when the library unloads, after the last instance closed.
struct RecordsOwner
{
    ~RecordsOwner()
    {
        for (VstInstanceRegistry::Record* record = head.exchange(nullptr); record != nullptr;)
            delete std::exchange(record, record->next.load());
    }
} recordsOwner;
} // namespace

VstInstanceRegistry::Record* VstInstanceRegistry::add(const AEffect* effect)
{
    Record* record = find(nullptr);
    if (record == nullptr)
    {
        record = new (std::nothrow) Record;
        if (record == nullptr)
            return nullptr;
        record->next.store(head.load(std::memory_order_relaxed), std::memory_order_relaxed);
        head.store(record, std::memory_order_release);
    }
    record->announcedBlockSize.store(kDefaultBlockSize, std::memory_order_relaxed);
    record->blockLimit.store(kDefaultBlockSize, std::memory_order_relaxed);
    suspend(*record);
    record->effect.store(effect, std::memory_order_release);
    return record;
}

void VstInstanceRegistry::release(const AEffect* effect)
{
    if (Record* record = find(effect))
        record->effect.store(nullptr, std::memory_order_release);
}

VstInstanceRegistry::Record* VstInstanceRegistry::find(const AEffect* effect)
{
    for (Record* record = head.load(std::memory_order_acquire); record != nullptr;
         record = record->next.load(std::memory_order_acquire))
        if (record->effect.load(std::memory_order_acquire) == effect)
            return record;
    return nullptr;
}

void VstInstanceRegistry::announceBlockSize(Record& record, int frames)
{
    if (frames < 1)
        return;
    record.announcedBlockSize.store(frames, std::memory_order_relaxed);
    record.blockLimit.store(std::min(record.blockLimit.load(std::memory_order_relaxed), frames), std::memory_order_relaxed);
}

void VstInstanceRegistry::resume(Record& record, int inputs, int outputs)
{
    record.blockLimit.store(record.announcedBlockSize.load(std::memory_order_relaxed), std::memory_order_relaxed);
    record.resumedInputs.store(inputs, std::memory_order_relaxed);
    record.resumedOutputs.store(outputs, std::memory_order_relaxed);
}

void VstInstanceRegistry::suspend(Record& record)
{
    record.resumedInputs.store(0, std::memory_order_relaxed);
    record.resumedOutputs.store(0, std::memory_order_relaxed);
}
