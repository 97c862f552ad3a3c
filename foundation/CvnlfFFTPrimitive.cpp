/*
 * Drives the primitive layer's FFT plan for the processor levels. Construction allocates a zeroed
 * scratch block of fftSize floats and builds a plan over it with a work buffer. The forward
 * transform windows into scratch unless the plan can read the input directly. The inverse lands in
 * scratch and copies out length samples unless out can take it. The padded and consuming variants
 * use the caller's extended buffers when the plan accepts them, and otherwise fall back to forward
 * and inverse.
 */
#include "foundation/CvnlfFFTPrimitive.h"

#include "foundation/VnlfFunctionTable.h"
#include "platform/primitives/PrimitiveFFT.h"

#include <cstring>

CvnlfFFTPrimitive::CvnlfFFTPrimitive(int length, int zeroPadFactor, int windowType)
    : CvnlfFFT_If(length, zeroPadFactor, windowType)
{
    // A failed window allocation is already recorded in the base status, so no scratch or plan is
    // made and the factory reports the failure.
    if (status != kStatusOk)
        return;
    scratch = vnlfFunctionTable.vnlfAllocFloats(fftSize);
    if (scratch == nullptr)
    {
        status = kStatusOutOfMemory;
        return;
    }
    vnlfFunctionTable.vnlfSetZero(scratch, fftSize);
    status = createPlan();
}

CvnlfFFTPrimitive::~CvnlfFFTPrimitive()
{
    // The plan was built over scratch, so it is released before scratch is freed.
    destroyPlan();
    vnlfFunctionTable.vnlfFreeFloats(&scratch);
}

// Unwindowed, unpadded blocks at the plan's alignment are transformed where
// they are.
bool CvnlfFFTPrimitive::takesRealInput(const float* in) const
{
    return windowType == kWindowRect && fftSize == length && primFFTAcceptsArray(plan, in);
}

void CvnlfFFTPrimitive::forward(float* out, const float* in)
{
    if (takesRealInput(in))
    {
        primFFTForwardToPackedFrom(plan, in, out);
        return;
    }
    // The plan is bound to scratch, so the windowed and padded block must be there before the
    // transform reads it.
    loadWindowedBlock(scratch, in);
    primFFTForwardToPacked(plan, out);
}

void CvnlfFFTPrimitive::inverse(float* out, const float* in)
{
    // Only unpadded objects write straight into out; with padding the plan yields fftSize samples,
    // of which only length are returned.
    if (fftSize == length && primFFTAcceptsArray(plan, out))
    {
        primFFTInverseFromPackedInto(plan, in, out);
        return;
    }
    primFFTInverseFromPacked(plan, in);
    // For example, length 256 with zeroPadFactor 2 leaves 512 samples in scratch, and the first
    // 256 are copied.
    std::memcpy(out, scratch, static_cast<size_t>(length) * sizeof(float));
}

void CvnlfFFTPrimitive::forwardIntoPadded(float* out, const float* in)
{
    // An out the plan cannot use as a spectrum gets the plain forward transform, which writes only
    // fftSize floats.
    if (!primFFTAcceptsSpectrum(plan, out))
    {
        forward(out, in);
        return;
    }
    if (takesRealInput(in))
    {
        primFFTForwardIntoPadded(plan, in, out);
        return;
    }
    loadWindowedBlock(scratch, in);
    primFFTForwardIntoPadded(plan, scratch, out);
}

void CvnlfFFTPrimitive::inverseConsuming(float* out, float* in)
{
    if (fftSize == length && primFFTAcceptsArray(plan, out) && primFFTAcceptsSpectrum(plan, in))
        primFFTInverseConsuming(plan, in, out);
    else
        inverse(out, in);
}

VnlStatus CvnlfFFTPrimitive::createPlan()
{
    // Releasing first lets a repeated call rebuild without keeping the old plan.
    destroyPlan();
    if (scratch == nullptr)
        return kStatusOutOfMemory;
    // fftSize is a power of two after the argument checks, so this is its exact log2, for example
    // 10 for 1024.
    const int order = orderOf(fftSize);
    workBuffer = primMalloc(primFFTWorkBytes(order));
    if (workBuffer != nullptr)
        plan = primFFTPlanCreate(order, scratch, workBuffer);
    // A failed work-buffer allocation leaves plan null, so this one check covers both failures.
    if (plan == nullptr)
    {
        destroyPlan();
        return kStatusOutOfMemory;
    }
    return kStatusOk;
}

void CvnlfFFTPrimitive::destroyPlan()
{
    primFFTPlanFree(plan);
    // Both pointers are reset so a later createPlan or the destructor sees no plan.
    plan = nullptr;
    primFree(workBuffer);
    workBuffer = nullptr;
}
