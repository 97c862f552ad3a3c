// The library loaded and unloaded as scanners and sandboxing hosts do, in a
// host process without an FFTW of its own (so nothing here links one), and
// planning beside another user of the system's FFTW in the same process.
#include "pluginterfaces/vst2.x/aeffectx.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstddef>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace
{
constexpr int kBlock = 512;

t_fstPtrInt hostCallback(AEffect*, int opcode, int, t_fstPtrInt, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

std::size_t heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

AEffect* openInstance(void* library)
{
    const auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain"));
    AEffect* const effect = entry != nullptr ? entry(hostCallback) : nullptr;
    if (effect != nullptr)
        effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    return effect;
}

void closeInstance(AEffect* effect)
{
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

// Resumed at the rate given, then a few blocks of a tone on both channels;
// the largest magnitude of the output.
float resumeAndProcess(AEffect* effect, float rate, int blocks)
{
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, rate);
    effect->dispatcher(effect, effSetBlockSize, 0, kBlock, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    std::vector<float> tone(kBlock);
    for (int i = 0; i < kBlock; ++i)
        tone[static_cast<std::size_t>(i)] = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(i) / rate);
    std::vector<std::vector<float>> buffers(16, std::vector<float>(kBlock));
    float* in[8];
    float* out[8];
    for (std::size_t c = 0; c < 8; ++c)
    {
        in[c] = buffers[c].data();
        out[c] = buffers[8 + c].data();
        std::copy(tone.begin(), tone.end(), in[c]);
    }
    float largest = 0.0f;
    for (int block = 0; block < blocks; ++block)
    {
        effect->processReplacing(effect, in, out, kBlock);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlock; ++i)
                largest = std::isfinite(out[c][i]) ? std::max(largest, std::fabs(out[c][i])) : INFINITY;
    }
    return largest;
}

void loadRunAndUnload()
{
    void* const library = dlopen(LUMORA_VST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    AEffect* const effect = openInstance(library);
    ASSERT_NE(effect, nullptr);
    resumeAndProcess(effect, 44100.0f, 2);
    closeInstance(effect);
    dlclose(library);
}

// On a thread of their own, whose freed blocks the C library's per-thread
// cache holds, as in use, until the thread ends.
template <typename Work>
void onItsOwnThread(Work work)
{
    std::thread(work).join();
}

// After a first cycle (what the system libraries keep once), fifty more leave
// no more than a few kilobytes of heap behind. Under AddressSanitizer, each
// destructor a load registers leaves one more record of the sanitizer's own
// in the C library's exit list (its __cxa_atexit adds one that belongs to no
// library), a few kilobytes a cycle; a planner's worth is far more.
TEST(VstLibraryUnload, LoadAndUnloadCyclesLeaveTheHeapAsItWas)
{
#if defined(__SANITIZE_ADDRESS__)
    constexpr std::size_t kAllowedPerCycle = 8 * 1024;
#else
    constexpr std::size_t kAllowedPerCycle = 0;
#endif
    constexpr int kCycles = 50;
    onItsOwnThread(loadRunAndUnload);
    const std::size_t before = heapInUse();
    onItsOwnThread([] {
        for (int cycle = 0; cycle < kCycles; ++cycle)
            loadRunAndUnload();
    });
    const std::size_t after = heapInUse();
    EXPECT_LE(after, before + 8 * 1024 + kCycles * kAllowedPerCycle) << "left behind: " << (after - before) << " bytes";
}

// The system's FFTW, used directly as another plug-in in the host would.
struct ThirdParty
{
    using Plan = void*;
    ThirdParty()
    {
        library = dlopen("libfftw3f.so.3", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        planForward = reinterpret_cast<Plan (*)(int, float*, std::complex<float>*, unsigned)>(dlsym(library, "fftwf_plan_dft_r2c_1d"));
        execute = reinterpret_cast<void (*)(Plan)>(dlsym(library, "fftwf_execute"));
        destroy = reinterpret_cast<void (*)(Plan)>(dlsym(library, "fftwf_destroy_plan"));
        cleanup = reinterpret_cast<void (*)()>(dlsym(library, "fftwf_cleanup"));
    }
    // The only user of the system's FFTW here, it may give back what its planner holds.
    ~ThirdParty()
    {
        if (cleanup != nullptr)
            cleanup();
        if (library != nullptr)
            dlclose(library);
    }
    ThirdParty(const ThirdParty&) = delete;
    ThirdParty& operator=(const ThirdParty&) = delete;

    bool usable() const { return planForward != nullptr && execute != nullptr && destroy != nullptr && cleanup != nullptr; }

    // Plans a transform of a tone at bin 5 and finds it there at its level.
    bool transformsSoundly(int size)
    {
        std::vector<float> real(static_cast<std::size_t>(size));
        std::vector<std::complex<float>> spectrum(static_cast<std::size_t>(size / 2 + 1));
        const Plan plan = planForward(size, real.data(), spectrum.data(), 64u /* FFTW_ESTIMATE */);
        if (plan == nullptr)
            return false;
        for (int i = 0; i < size; ++i)
            real[static_cast<std::size_t>(i)] = std::cos(2.0f * 3.14159265f * 5.0f * static_cast<float>(i) / static_cast<float>(size));
        execute(plan);
        destroy(plan);
        bool sound = std::fabs(std::abs(spectrum[5]) - static_cast<float>(size) / 2.0f) < 1e-3f * static_cast<float>(size);
        for (std::size_t k = 0; k < spectrum.size(); ++k)
            sound = sound && (k == 5 || std::abs(spectrum[k]) < 1e-3f * static_cast<float>(size));
        return sound;
    }

    void* library = nullptr;
    Plan (*planForward)(int, float*, std::complex<float>*, unsigned) = nullptr;
    void (*execute)(Plan) = nullptr;
    void (*destroy)(Plan) = nullptr;
    void (*cleanup)() = nullptr;
};

// Two instances prepare again and again on two threads (each preparation
// plans), while the host's thread plans through the system's FFTW.
TEST(VstLibraryUnload, PlanningBesideAnotherFftwUserStaysSound)
{
    ThirdParty other;
    ASSERT_TRUE(other.usable()) << dlerror();
    void* const library = dlopen(LUMORA_VST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    AEffect* const instances[2] = {openInstance(library), openInstance(library)};
    ASSERT_NE(instances[0], nullptr);
    ASSERT_NE(instances[1], nullptr);

    std::atomic<int> running{2};
    std::atomic<int> unsound{0};
    std::vector<std::thread> threads;
    for (AEffect* effect : instances)
    {
        threads.emplace_back([effect, &running, &unsound] {
            for (int round = 0; round < 12; ++round)
            {
                const float largest = resumeAndProcess(effect, round % 2 == 0 ? 48000.0f : 44100.0f, 1);
                unsound += !(largest < 1.0f);
            }
            --running;
        });
    }
    int transforms = 0;
    int badTransforms = 0;
    for (int size = 64; running.load() > 0 || transforms < 50; size = size == 16384 ? 64 : size * 2, ++transforms)
        badTransforms += !other.transformsSoundly(size);
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(unsound.load(), 0);
    EXPECT_EQ(badTransforms, 0);
    for (AEffect* effect : instances)
    {
        // A steady tone comes out at its level once the latency has passed.
        EXPECT_GT(resumeAndProcess(effect, 44100.0f, 40), 0.4f);
        closeInstance(effect);
    }
    dlclose(library);
}
} // namespace
