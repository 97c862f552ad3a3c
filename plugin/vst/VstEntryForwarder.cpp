// The library's VST 2.4 entry point: JUCE's own entry, with the requests that
// JUCE's wrapper would mishandle answered, checked or reshaped here first, the
// channel counts announced as the layout processed, and the host's calls from
// JUCE translated where the headers JUCE was built with leave a number unnamed.
#include "plugin/LumoraIdentity.h"
#include "plugin/VstVendorRequests.h"
#include "plugin/vst/VstInstanceRegistry.h"
#include "pluginterfaces/vst2.x/aeffectx.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <mutex>

extern "C" AEffect* juceVSTPluginMain(audioMasterCallback host);

namespace
{
using LumoraIdentity::kMaxChannels;

// The headers leave the bypass request and the host's I/O-changed request
// unnamed and give them placeholder numbers, which JUCE was built with; hosts
// send 44 and know 13.
constexpr int kHostBypassRequest = 44;
constexpr int kHostIOChanged = 13;

// No host's block comes near it; a larger announced size would only make
// JUCE reserve buffers of twice that size per channel, which a 32-bit process
// cannot hold. Longer calls are split.
constexpr int kMaxBlockSize = 1 << 16;

// The content scale a host can ask for ('PreS', 'AeCs'), and what a screen can use of it.
constexpr t_fstInt32 kScaleRequestIndex = 0x50726553;
constexpr t_fstPtrInt kScaleRequestValue = 0x41654373;
constexpr float kMinContentScale = 0.5f;
constexpr float kMaxContentScale = 4.0f;

// JUCE's MIDI buffer holds no event longer than this.
constexpr t_fstPtrInt kMaxSysExBytes = 65535;
// Readable events reach JUCE in lists of at most this many.
constexpr int kEventsPerPass = 256;

// JUCE's entry, its first-use set-up of the message thread and the closing of
// an instance are not safe on several threads at once, whatever the host does.
std::mutex entryLock;
// The host of the entry under way, whose instance is not yet recorded.
std::atomic<audioMasterCallback> hostOfEntry{nullptr};

// The same two functions for every instance; stored again by each entry.
std::atomic<AEffectDispatcherProc> juceDispatcher{nullptr};
std::atomic<AEffectProcessProc> juceProcessReplacing{nullptr};
std::atomic<AEffectSetParameterProc> juceSetParameter{nullptr};

t_fstPtrInt callJuce(AEffect* effect, int opcode, int index, t_fstPtrInt value, void* ptr, float opt)
{
    return juceDispatcher.load()(effect, opcode, index, value, ptr, opt);
}

t_fstPtrInt callHost(AEffect* effect, int opcode, int index, t_fstPtrInt value, void* ptr, float opt)
{
    const VstInstanceRegistry::Record* record = effect != nullptr ? VstInstanceRegistry::find(effect) : nullptr;
    const audioMasterCallback host = record != nullptr ? record->host.load() : hostOfEntry.load();
    if (host == nullptr)
        return 0;
    return host(effect, opcode == audioMasterIOChanged ? kHostIOChanged : opcode, index, value, ptr, opt);
}

t_fstPtrInt openOrClose(AEffect* effect, int opcode, int index, t_fstPtrInt value, void* const ptr, float opt)
{
    const std::lock_guard<std::mutex> lock(entryLock);
    const t_fstPtrInt result = callJuce(effect, opcode, index, value, ptr, opt);
    if (opcode == effClose)
        VstInstanceRegistry::release(effect);
    return result;
}

// JUCE sizes buffers by the announced size, also inside a process call, so a
// size reaches it only with the next resume, when no call is inside. A size
// that is not a block is ignored, one beyond kMaxBlockSize is taken as that.
t_fstPtrInt setBlockSize(AEffect* effect, t_fstPtrInt frames)
{
    if (frames < 1)
        return 0;
    const int size = static_cast<int>(std::min<t_fstPtrInt>(frames, kMaxBlockSize));
    if (VstInstanceRegistry::Record* record = VstInstanceRegistry::find(effect))
    {
        VstInstanceRegistry::announceBlockSize(*record, size);
        return 0;
    }
    return callJuce(effect, effSetBlockSize, 0, size, nullptr, 0.0f);
}

// JUCE turns the rate into whole samples unchecked; rates it cannot be given
// are ignored, the rate before stays.
t_fstPtrInt setSampleRate(AEffect* effect, float rate)
{
    if (!std::isfinite(rate) || rate <= 0.0f)
        return 0;
    return callJuce(effect, effSetSampleRate, 0, 0, nullptr, rate);
}

// JUCE frees and remakes its processing buffers on a resume or a suspend, so
// no process call may be inside JUCE meanwhile, whichever thread the host
// resumes from; calls made meanwhile, and while suspended, give silence.
t_fstPtrInt resumeOrSuspend(AEffect* effect, t_fstPtrInt resuming)
{
    VstInstanceRegistry::Record* record = VstInstanceRegistry::find(effect);
    if (record == nullptr)
        return callJuce(effect, effMainsChanged, 0, resuming, nullptr, 0.0f);
    if (!VstInstanceRegistry::stopProcessing(*record))
        return 0;
    const int blockSize = record->announcedBlockSize.load(std::memory_order_relaxed);
    if (resuming != 0)
        callJuce(effect, effSetBlockSize, 0, blockSize, nullptr, 0.0f);
    const t_fstPtrInt result = callJuce(effect, effMainsChanged, 0, resuming, nullptr, 0.0f);
    if (resuming != 0)
        VstInstanceRegistry::resume(*record, blockSize);
    else
        VstInstanceRegistry::suspend(*record);
    return result;
}

// A scale that is not finite or not above 0 is ignored; others are kept within
// what a screen can show, as JUCE sizes the editor's image by them.
t_fstPtrInt setContentScale(AEffect* effect, float scale)
{
    if (!std::isfinite(scale) || scale <= 0.0f)
        return 0;
    return callJuce(effect, effVendorSpecific, kScaleRequestIndex, kScaleRequestValue, nullptr,
                    std::clamp(scale, kMinContentScale, kMaxContentScale));
}

// JUCE copies an event's bytes as its size says, without looking at them.
bool isReadable(const VstEvent* event)
{
    if (event == nullptr)
        return false;
    if (event->type != kVstSysExType)
        return true;
    const auto* sysex = reinterpret_cast<const VstMidiSysexEvent*>(event);
    return sysex->sysexDump != nullptr && sysex->dumpBytes > 0 && sysex->dumpBytes <= kMaxSysExBytes;
}

// The layout of the host's event list, with room for one pass.
struct EventPass
{
    int numEvents;
    t_fstPtrInt reserved;
    VstEvent* events[kEventsPerPass];
};
static_assert(offsetof(EventPass, events) == offsetof(VstEvents, events));

t_fstPtrInt passEvents(AEffect* effect, const VstEvents* events)
{
    if (events == nullptr)
        return 0;
    EventPass pass{};
    for (int i = 0; i < events->numEvents; ++i)
    {
        if (isReadable(events->events[i]))
            pass.events[pass.numEvents++] = events->events[i];
        if (pass.numEvents == kEventsPerPass || (i + 1 == events->numEvents && pass.numEvents > 0))
        {
            callJuce(effect, effProcessEvents, 0, 0, reinterpret_cast<VstEvents*>(&pass), 0.0f);
            pass.numEvents = 0;
        }
    }
    return 1;
}

// The counts announced are the channels processed: a host that does not
// negotiate takes them as the plug-in's own, so they start at stereo and
// follow every layout accepted. JUCE's buffers and the engine are made for the
// layout of the last resume, so while they are in use no other is taken, and
// no process call may be inside JUCE while the layout changes.
t_fstPtrInt setLayout(AEffect* effect, t_fstPtrInt value, void* const ptr, int inputs, int outputs)
{
    if (juceDispatcher.load()(effect, effSetSpeakerArrangement, 0, value, ptr, 0.0f) == 0)
        return 0;
    effect->numInputs = inputs;
    effect->numOutputs = outputs;
    return 1;
}

t_fstPtrInt arrangeChannels(AEffect* effect, t_fstPtrInt value, void* const ptr)
{
    const auto* in = reinterpret_cast<const t_fstSpeakerArrangement*>(value);
    const auto* out = static_cast<const t_fstSpeakerArrangement*>(ptr);
    const int inputs = in != nullptr ? in->numChannels : effect->numInputs;
    const int outputs = out != nullptr ? out->numChannels : effect->numOutputs;
    VstInstanceRegistry::Record* record = VstInstanceRegistry::find(effect);
    if (record == nullptr)
        return setLayout(effect, value, ptr, inputs, outputs);
    const bool unchanged = inputs == effect->numInputs && outputs == effect->numOutputs;
    if (record->prepared.load())
        return unchanged ? 1 : 0;
    const bool wasOpen = record->processingOpen.load();
    if (!VstInstanceRegistry::stopProcessing(*record))
        return 0;
    // A first process call may have made JUCE's buffers meanwhile.
    const t_fstPtrInt result = record->prepared.load() ? (unchanged ? 1 : 0) : setLayout(effect, value, ptr, inputs, outputs);
    if (wasOpen)
        VstInstanceRegistry::reopenProcessing(*record);
    return result;
}

void startInStereo(AEffect* effect)
{
    t_fstSpeakerArrangement stereo{};
    stereo.type = kSpeakerArrStereo;
    stereo.numChannels = 2;
    arrangeChannels(effect, reinterpret_cast<t_fstPtrInt>(&stereo), &stereo);
}

t_fstPtrInt dispatch(AEffect* effect, int opcode, int index, t_fstPtrInt value, void* const ptr, float opt)
{
    switch (opcode)
    {
    case effGetVendorVersion:
        return LumoraIdentity::kVstVendorVersion;
    case effOpen:
    case effClose:
        return openOrClose(effect, opcode, index, value, ptr, opt);
    case effSetBlockSize:
        return setBlockSize(effect, value);
    case effSetSampleRate:
        return setSampleRate(effect, opt);
    case effMainsChanged:
        return resumeOrSuspend(effect, value);
    case effSetSpeakerArrangement:
        return arrangeChannels(effect, value, ptr);
    case effProcessEvents:
        return passEvents(effect, static_cast<const VstEvents*>(ptr));
    // JUCE writes to or reads through these pointers unchecked.
    case effCanDo:
    case effGetChunk:
    case effEditGetRect:
        if (ptr == nullptr)
            return 0;
        break;
    case effVendorSpecific:
        if (index == kScaleRequestIndex && value == kScaleRequestValue)
            return setContentScale(effect, opt);
        break;
    case kHostBypassRequest:
        return callJuce(effect, effSetBypass, index, value, ptr, opt);
    default:
        break;
    }
    return callJuce(effect, opcode, index, value, ptr, opt);
}

void silence(const AEffect* effect, float** outputs, int frames)
{
    if (outputs == nullptr)
        return;
    for (int c = 0; c < effect->numOutputs; ++c)
        if (outputs[c] != nullptr)
            std::fill_n(outputs[c], frames, 0.0f);
}

enum class InputUse
{
    AsGiven,
    Silence,
    Copied
};

// JUCE copies each input over its output in turn, so an input that is also
// another channel's output would be read after it was written: such inputs
// are copied first. A missing input is read as silence.
bool findInputUses(const AEffect* effect, float* const* inputs, float* const* outputs, InputUse (&uses)[kMaxChannels])
{
    bool allAsGiven = true;
    for (int c = 0; c < effect->numInputs; ++c)
    {
        const float* const input = inputs != nullptr ? inputs[c] : nullptr;
        uses[c] = input == nullptr ? InputUse::Silence : InputUse::AsGiven;
        for (int o = 0; o < effect->numOutputs && uses[c] == InputUse::AsGiven && outputs != nullptr; ++o)
            if (o != c && outputs[o] == input)
                uses[c] = InputUse::Copied;
        allAsGiven = allAsGiven && uses[c] == InputUse::AsGiven;
    }
    return allAsGiven;
}

// JUCE copies a call into buffers of twice the announced block size when the
// host gives it aliased or null outputs, so a longer call runs as several of
// at most the size JUCE was resumed with; inputs JUCE cannot read as given
// come from the record's own, in pieces that fit them.
void processInBlocks(AEffect* effect, VstInstanceRegistry::Record& record, float** inputs, float** outputs, int frames)
{
    const AEffectProcessProc process = juceProcessReplacing.load();
    InputUse uses[kMaxChannels];
    if (effect->numInputs > kMaxChannels || effect->numOutputs > kMaxChannels)
    {
        process(effect, inputs, outputs, frames);
        return;
    }
    int limit = record.blockLimit.load(std::memory_order_relaxed);
    const bool asGiven = findInputUses(effect, inputs, outputs, uses) && outputs != nullptr;
    if (asGiven && frames <= limit)
    {
        process(effect, inputs, outputs, frames);
        return;
    }
    if (!asGiven)
        limit = std::min(limit, VstInstanceRegistry::kOwnInputFrames);
    float* in[kMaxChannels];
    float* out[kMaxChannels];
    int done = 0;
    do
    {
        const int n = std::min(limit, frames - done);
        for (int c = 0; c < effect->numInputs; ++c)
        {
            in[c] = uses[c] == InputUse::AsGiven ? inputs[c] + done : record.ownInputs[c];
            if (uses[c] == InputUse::Silence)
                std::fill_n(in[c], n, 0.0f);
            else if (uses[c] == InputUse::Copied)
                std::copy_n(inputs[c] + done, n, in[c]);
        }
        for (int c = 0; c < effect->numOutputs; ++c)
            out[c] = outputs != nullptr && outputs[c] != nullptr ? outputs[c] + done : nullptr;
        process(effect, in, out, n);
        done += n;
    } while (done < frames);
}

// A negative count does nothing; while JUCE's processing is closed the
// outputs are silent.
void processReplacing(AEffect* effect, float** inputs, float** outputs, int frames)
{
    if (frames < 0)
        return;
    VstInstanceRegistry::Record* record = VstInstanceRegistry::find(effect);
    if (record == nullptr)
        return;
    if (!VstInstanceRegistry::enterProcessing(*record))
    {
        silence(effect, outputs, frames);
        return;
    }
    processInBlocks(effect, *record, inputs, outputs, frames);
    VstInstanceRegistry::leaveProcessing(*record);
}

// JUCE drops a host's value that equals the current one before the processor
// sees it; the processor still learns that the host holds it.
void setParameter(AEffect* effect, int index, float value)
{
    callJuce(effect, effVendorSpecific, kVendorRequestHostSetsParameter, index, nullptr, value);
    juceSetParameter.load()(effect, index, value);
}
} // namespace

// The processor works in single precision and the flags offer nothing else,
// so JUCE's double-precision call, which would not split long calls, is not
// offered either.
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host)
{
    const std::lock_guard<std::mutex> lock(entryLock);
    hostOfEntry = host;
    AEffect* const effect = juceVSTPluginMain(callHost);
    if (effect != nullptr)
    {
        juceDispatcher = effect->dispatcher;
        juceProcessReplacing = effect->processReplacing;
        juceSetParameter = effect->setParameter;
        effect->dispatcher = dispatch;
        effect->processReplacing = processReplacing;
        effect->setParameter = setParameter;
        effect->processDoubleReplacing = nullptr;
        if (VstInstanceRegistry::add(effect, host) == nullptr)
        {
            callJuce(effect, effClose, 0, 0, nullptr, 0.0f);
            return nullptr;
        }
        startInStereo(effect);
    }
    return effect;
}
