/*
 * Keeps a record per VST instance in a lock-free list that only grows. A closed instance's record
 * is released by clearing its effect and is reused by the next add; records are freed only at
 * unload. Each record gates process calls: enterProcessing and leaveProcessing bracket a call, and
 * stopProcessing closes the gate and waits out calls inside. reopenProcessing or resume open the
 * gate again.
 */
#include "plugin/vst/VstInstanceRegistry.h"

#include <new>
#include <thread>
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

VstInstanceRegistry::Record* VstInstanceRegistry::add(const AEffect* effect, audioMasterCallback host)
{
    // A released record, whose effect is null, is reused first.
    Record* record = find(nullptr);
    if (record == nullptr)
    {
        record = new (std::nothrow) Record;
        if (record == nullptr)
            return nullptr;
        record->next.store(head.load(std::memory_order_relaxed), std::memory_order_relaxed);
        // Pushed at the head; the release store makes its next link visible to find.
        head.store(record, std::memory_order_release);
    }
    record->host.store(host, std::memory_order_relaxed);
    record->announcedBlockSize.store(kDefaultBlockSize, std::memory_order_relaxed);
    record->blockLimit.store(kDefaultBlockSize, std::memory_order_relaxed);
    suspend(*record);
    record->processingOpen.store(true, std::memory_order_relaxed);
    // Stored last, with release, so a find that sees this effect also sees the host, sizes and
    // gate set above.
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
    // Sizes below 1 are ignored.
    if (frames >= 1)
        record.announcedBlockSize.store(frames, std::memory_order_relaxed);
}

// The count goes up before the gate is read, and stopProcessing closes the
// gate before it reads the count (both sequentially consistent): a call
// either sees the gate closed or is seen inside.
bool VstInstanceRegistry::enterProcessing(Record& record)
{
    record.callsInProcessing.fetch_add(1);
    if (!record.processingOpen.load())
    {
        record.callsInProcessing.fetch_sub(1);
        return false;
    }
    // Recorded so stopProcessing can tell when it is called from inside a process call.
    record.processingThread.store(pthread_self(), std::memory_order_relaxed);
    // The first call inside sets prepared; later calls only read it.
    if (!record.prepared.load(std::memory_order_relaxed))
        record.prepared.store(true);
    return true;
}

void VstInstanceRegistry::leaveProcessing(Record& record)
{
    record.callsInProcessing.fetch_sub(1);
}

bool VstInstanceRegistry::stopProcessing(Record& record)
{
    // On the thread inside a process call the wait below would never end, so it refuses with
    // false.
    if (record.callsInProcessing.load() > 0 && pthread_equal(record.processingThread.load(std::memory_order_relaxed), pthread_self()))
        return false;
    record.processingOpen.store(false);
    while (record.callsInProcessing.load() > 0)
        std::this_thread::yield();
    return true;
}

void VstInstanceRegistry::reopenProcessing(Record& record)
{
    record.processingOpen.store(true);
}

void VstInstanceRegistry::resume(Record& record, int blockSize)
{
    record.blockLimit.store(blockSize, std::memory_order_relaxed);
    record.prepared.store(true);
    record.processingOpen.store(true);
}

void VstInstanceRegistry::suspend(Record& record)
{
    // Only prepared changes; the gate stays as stopProcessing or add left it.
    record.prepared.store(false);
}
