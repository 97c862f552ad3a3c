#include "platform/primitives/PrimitiveFFT.h"

#include <fftw3.h>

#include <cstring>
#include <mutex>

struct PrimitiveFFTPlan
{
    fftwf_plan forward;
    fftwf_plan inverse;
    int size;
    float* real;
    float* work;
};

namespace
{
// FFTW's planner keeps global state; only plan execution is thread-safe.
std::mutex plannerMutex;
// Plans made and not yet destroyed; under plannerMutex.
long livePlans = 0;

// FFTW keeps what its planner learnt on the heap until it is cleaned up. The
// FFTW linked here is this library's own copy, so once no plan of it is left
// nobody can hold one, and all of it is given back when the library unloads.
struct PlannerCleanup
{
    PlannerCleanup() = default;
    PlannerCleanup(const PlannerCleanup&) = delete;
    PlannerCleanup& operator=(const PlannerCleanup&) = delete;
    ~PlannerCleanup()
    {
        const std::lock_guard<std::mutex> lock(plannerMutex);
        if (livePlans == 0)
            fftwf_cleanup();
    }
} plannerCleanup;

constexpr int kMinOrder = 2;
constexpr int kMaxOrder = 30;
// No buffered plans: those may allocate while they execute.
constexpr unsigned kPlanFlags = FFTW_ESTIMATE | FFTW_NO_BUFFERING;
} // namespace

int primFFTWorkBytes(int order)
{
    return static_cast<int>(((1L << order) + 2) * static_cast<long>(sizeof(float)));
}

void* primMalloc(int bytes)
{
    return bytes > 0 ? fftwf_malloc(static_cast<size_t>(bytes)) : nullptr;
}

void primFree(void* block)
{
    fftwf_free(block);
}

PrimitiveFFTPlan* primFFTPlanCreate(int order, float* real, void* work)
{
    if (order < kMinOrder || order > kMaxOrder || real == nullptr || work == nullptr)
        return nullptr;
    auto* plan = static_cast<PrimitiveFFTPlan*>(fftwf_malloc(sizeof(PrimitiveFFTPlan)));
    if (plan == nullptr)
        return nullptr;
    const int size = 1 << order;
    auto* spectrum = static_cast<fftwf_complex*>(work);
    {
        const std::lock_guard<std::mutex> lock(plannerMutex);
        plan->forward = fftwf_plan_dft_r2c_1d(size, real, spectrum, kPlanFlags);
        plan->inverse = fftwf_plan_dft_c2r_1d(size, spectrum, real, kPlanFlags);
        ++livePlans;
    }
    plan->size = size;
    plan->real = real;
    plan->work = static_cast<float*>(work);
    if (plan->forward == nullptr || plan->inverse == nullptr)
    {
        primFFTPlanFree(plan);
        return nullptr;
    }
    return plan;
}

void primFFTPlanFree(PrimitiveFFTPlan* plan)
{
    if (plan == nullptr)
        return;
    {
        const std::lock_guard<std::mutex> lock(plannerMutex);
        if (plan->forward != nullptr)
            fftwf_destroy_plan(plan->forward);
        if (plan->inverse != nullptr)
            fftwf_destroy_plan(plan->inverse);
        --livePlans;
    }
    fftwf_free(plan);
}

// FFTW's half spectrum holds bins 0 .. N/2 as (re, im); bins 1 .. N/2-1 are
// already in packed order, DC and Nyquist keep their real parts only.
namespace
{
void packSpectrum(const PrimitiveFFTPlan* plan, float* packedOut)
{
    const int size = plan->size;
    const float* spectrum = plan->work;
    packedOut[0] = spectrum[0];
    packedOut[1] = spectrum[size];
    std::memcpy(packedOut + 2, spectrum + 2, static_cast<size_t>(size - 2) * sizeof(float));
}

void unpackSpectrum(const PrimitiveFFTPlan* plan, const float* packedIn)
{
    const int size = plan->size;
    float* spectrum = plan->work;
    spectrum[0] = packedIn[0];
    spectrum[1] = 0.0f;
    std::memcpy(spectrum + 2, packedIn + 2, static_cast<size_t>(size - 2) * sizeof(float));
    spectrum[size] = packedIn[1];
    spectrum[size + 1] = 0.0f;
}
} // namespace

void primFFTForwardToPacked(const PrimitiveFFTPlan* plan, float* packedOut)
{
    fftwf_execute(plan->forward);
    packSpectrum(plan, packedOut);
}

void primFFTInverseFromPacked(const PrimitiveFFTPlan* plan, const float* packedIn)
{
    unpackSpectrum(plan, packedIn);
    fftwf_execute(plan->inverse);
}

bool primFFTAcceptsArray(const PrimitiveFFTPlan* plan, const float* real)
{
    return fftwf_alignment_of(const_cast<float*>(real)) == fftwf_alignment_of(plan->real);
}

// An out-of-place real-to-complex plan leaves its input as it was.
void primFFTForwardToPackedFrom(const PrimitiveFFTPlan* plan, const float* real, float* packedOut)
{
    fftwf_execute_dft_r2c(plan->forward, const_cast<float*>(real), reinterpret_cast<fftwf_complex*>(plan->work));
    packSpectrum(plan, packedOut);
}

void primFFTInverseFromPackedInto(const PrimitiveFFTPlan* plan, const float* packedIn, float* real)
{
    unpackSpectrum(plan, packedIn);
    fftwf_execute_dft_c2r(plan->inverse, reinterpret_cast<fftwf_complex*>(plan->work), real);
}

bool primFFTAcceptsSpectrum(const PrimitiveFFTPlan* plan, const float* spectrum)
{
    return fftwf_alignment_of(const_cast<float*>(spectrum)) == fftwf_alignment_of(plan->work);
}

// Bins 1 .. N/2-1 land where the packed order has them; only Nyquist moves.
void primFFTForwardIntoPadded(const PrimitiveFFTPlan* plan, const float* real, float* packedOut)
{
    fftwf_execute_dft_r2c(plan->forward, const_cast<float*>(real), reinterpret_cast<fftwf_complex*>(packedOut));
    packedOut[1] = packedOut[plan->size];
}

void primFFTInverseConsuming(const PrimitiveFFTPlan* plan, float* packedIn, float* real)
{
    const int size = plan->size;
    packedIn[size] = packedIn[1];
    packedIn[size + 1] = 0.0f;
    packedIn[1] = 0.0f;
    fftwf_execute_dft_c2r(plan->inverse, reinterpret_cast<fftwf_complex*>(packedIn), real);
}
