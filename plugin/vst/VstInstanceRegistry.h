#pragma once

#include "pluginterfaces/vst2.x/aeffectx.h"

#include <pthread.h>

#include <atomic>

// What the entry forwarder keeps per open instance: the host to call back,
// the largest block a call to JUCE's processing may carry, and whether a call
// may enter JUCE's processing at all. Records are added and released while
// the forwarder's entry lock is held and found without a lock from any
// thread; a released record is reused, and all are freed when the library
// unloads.
class VstInstanceRegistry
{
public:
    // The block size an instance assumes before the host announces one.
    static constexpr int kDefaultBlockSize = 1024;

    struct Record
    {
        std::atomic<const AEffect*> effect{nullptr};
        std::atomic<audioMasterCallback> host{nullptr};
        std::atomic<int> announcedBlockSize{kDefaultBlockSize};
        std::atomic<int> blockLimit{kDefaultBlockSize};
        // The channels announced when the host last resumed, for which JUCE
        // sized its per-call arrays; 0 while suspended.
        std::atomic<int> resumedInputs{0};
        std::atomic<int> resumedOutputs{0};
        // Open from the entry on (JUCE resumes by itself before its first
        // block), closed from a suspend until the next resume.
        std::atomic<bool> processingOpen{true};
        std::atomic<int> callsInProcessing{0};
        std::atomic<pthread_t> processingThread{};
        std::atomic<Record*> next{nullptr};
    };

    // Entry lock held. Null only when no memory is left.
    static Record* add(const AEffect* effect, audioMasterCallback host);
    static void release(const AEffect* effect);
    // Any thread, no lock; null for an effect that is not open.
    static Record* find(const AEffect* effect);

    // Sizes below 1 are not blocks and are ignored.
    static void announceBlockSize(Record& record, int frames);
    // Resuming sizes JUCE's per-call buffers anew from the announced size and
    // its channel arrays from the announced channels, and opens the way into
    // JUCE's processing again.
    static void resume(Record& record, int inputs, int outputs);
    static void suspend(Record& record);

    // A process call enters JUCE's processing only while it is open; every
    // entry that succeeded is left again. Neither waits.
    static bool enterProcessing(Record& record);
    static void leaveProcessing(Record& record);
    // Closes the way into JUCE's processing and returns once no call is inside
    // it, so that JUCE can free and remake its buffers; false, changing
    // nothing, when asked from inside a process call on this thread.
    static bool stopProcessing(Record& record);
};
