#pragma once

#include "foundation/CvnlfFFT_If.h"

struct PrimitiveFFTPlan;

// The real FFT of the processor levels, over the primitive layer: the input is
// windowed in `scratch`, which the plan transforms into its work buffer and
// back, so callers may transform in place and the inverse keeps its input.
// The levels derive their own classes from it, which differ only in run-time
// type: an object belongs to the level whose factory made it.
class CvnlfFFTPrimitive : public CvnlfFFT_If
{
public:
    ~CvnlfFFTPrimitive() override;

    void forward(float* out, const float* in) override;
    void inverse(float* out, const float* in) override;
    void forwardIntoPadded(float* out, const float* in) override;
    void inverseConsuming(float* out, float* in) override;
    // (Re)builds plan and work buffer for fftSize.
    VnlStatus createPlan() override;
    // Releases plan and work buffer; no transform may run until createPlan.
    void destroyPlan() override;

protected:
    CvnlfFFTPrimitive(int length, int zeroPadFactor, int windowType);

private:
    // Whether the plan runs on in (null: on scratch) and out directly.
    bool takesRealInput(const float* in) const;
    PrimitiveFFTPlan* plan = nullptr;
    void* workBuffer = nullptr;
    float* scratch = nullptr;
};
