#pragma once

#include "plugin/LumoraIdentity.h"
#include "pluginterfaces/vst2.x/aeffectx.h"

#include <pthread.h>

#include <atomic>

// What the entry forwarder keeps per open instance: the host to call back,
// the largest block a call to JUCE's processing may carry, whether a call
// may enter JUCE's processing at all, and room for the inputs of a call that
// JUCE could not read as the host gave them. Records are added and released while
// the forwarder's entry lock is held and found without a lock from any
// thread; a released record is reused, and all are freed when the library
// unloads.
class VstInstanceRegistry
{
public:
    // The block size an instance assumes before the host announces one.
    static constexpr int kDefaultBlockSize = 1024;
    // Frames per channel of a record's own inputs.
    static constexpr int kOwnInputFrames = 4096;

    struct Record
    {
        std::atomic<const AEffect*> effect{nullptr};
        std::atomic<audioMasterCallback> host{nullptr};
        // The host's latest size, which reaches JUCE only with a resume: JUCE
        // sizes buffers by it while it processes.
        std::atomic<int> announcedBlockSize{kDefaultBlockSize};
        // The size JUCE's buffers were made with at the last resume.
        std::atomic<int> blockLimit{kDefaultBlockSize};
        // JUCE has made its processing buffers for the layout announced then:
        // from a resume, or from the first process call, which JUCE resumes
        // by itself, until a suspend.
        std::atomic<bool> prepared{false};
        // Open from the entry on (JUCE resumes by itself before its first
        // block), closed from a suspend until the next resume.
        std::atomic<bool> processingOpen{true};
        std::atomic<int> callsInProcessing{0};
        std::atomic<pthread_t> processingThread{};
        std::atomic<Record*> next{nullptr};
        // Used only by the process call inside JUCE's processing.
        float ownInputs[LumoraIdentity::kMaxChannels][kOwnInputFrames];
    };

    // Entry lock held. Null only when no memory is left.
    static Record* add(const AEffect* effect, audioMasterCallback host);
    static void release(const AEffect* effect);
    // Any thread, no lock; null for an effect that is not open.
    static Record* find(const AEffect* effect);

    // Sizes below 1 are not blocks and are ignored.
    static void announceBlockSize(Record& record, int frames);
    // Resuming sizes JUCE's per-call buffers anew, from the block size given
    // and the announced channels, and opens the way into JUCE's processing again.
    static void resume(Record& record, int blockSize);
    static void suspend(Record& record);

    // A process call enters JUCE's processing only while it is open; every
    // entry that succeeded is left again. Neither waits.
    static bool enterProcessing(Record& record);
    static void leaveProcessing(Record& record);
    // Closes the way into JUCE's processing and returns once no call is inside
    // it, so that JUCE can free and remake its buffers; false, changing
    // nothing, when asked from inside a process call on this thread.
    static bool stopProcessing(Record& record);
    // Opens the way again after a stop that changed nothing JUCE processes with.
    static void reopenProcessing(Record& record);
};
