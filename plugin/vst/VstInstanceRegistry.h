#pragma once

#include "pluginterfaces/vst2.x/aeffectx.h"

#include <atomic>

// What the entry forwarder keeps per open instance: the largest block a call
// to JUCE's processing may carry. Records are added and released while the
// forwarder's entry lock is held and found without a lock from any thread;
// a released record is reused, and all are freed when the library unloads.
class VstInstanceRegistry
{
public:
    // The block size an instance assumes before the host announces one.
    static constexpr int kDefaultBlockSize = 1024;

    struct Record
    {
        std::atomic<const AEffect*> effect{nullptr};
        std::atomic<int> announcedBlockSize{kDefaultBlockSize};
        std::atomic<int> blockLimit{kDefaultBlockSize};
        // The channels announced when the host last resumed, for which JUCE
        // sized its per-call arrays; 0 while suspended.
        std::atomic<int> resumedInputs{0};
        std::atomic<int> resumedOutputs{0};
        std::atomic<Record*> next{nullptr};
    };

    // Entry lock held. Null only when no memory is left.
    static Record* add(const AEffect* effect);
    static void release(const AEffect* effect);
    // Any thread, no lock; null for an effect that is not open.
    static Record* find(const AEffect* effect);

    // Sizes below 1 are not blocks and are ignored.
    static void announceBlockSize(Record& record, int frames);
    // Resuming sizes JUCE's per-call buffers anew from the announced size,
    // and its channel arrays from the announced channels.
    static void resume(Record& record, int inputs, int outputs);
    static void suspend(Record& record);
};
