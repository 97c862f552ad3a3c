#pragma once

#include "foundation/CvnlfObject.h"
#include "foundation/VnlStatus.h"
#include "foundation/VnlfWindows.h"

#include <typeinfo>

// A real FFT of a fixed size between `length` samples and the packed spectrum
// (DC, Nyquist, then re/im of bins 1 .. N/2-1; forward sign minus, no scaling
// in either direction). Each processor level derives its own class.
class CvnlfFFT_If : public CvnlfObject
{
public:
    // out receives fftSize floats; out may be in, which then holds fftSize floats.
    virtual void forward(float* out, const float* in) = 0;
    // out[0 .. length-1] = fftSize × the signal; out needs room for fftSize floats.
    virtual void inverse(float* out, const float* in) = 0;
    // forward() into an out that has room for fftSize + 2 floats, the last two
    // left unspecified, and is not in: a level may then write the transform
    // there directly.
    virtual void forwardIntoPadded(float* out, const float* in) { forward(out, in); }
    // inverse() from an in of fftSize + 2 floats that may serve as scratch and
    // is left unspecified, and is not out: a level may then read it in place.
    virtual void inverseConsuming(float* out, float* in) { inverse(out, in); }
    virtual VnlStatus createPlan() = 0;
    virtual void destroyPlan() = 0;
    ~CvnlfFFT_If() override;
    CvnlfFFT_If(const CvnlfFFT_If&) = delete;
    CvnlfFFT_If& operator=(const CvnlfFFT_If&) = delete;

    int getFFTSize() const { return fftSize; }
    int getLength() const { return length; }
    int getWindowType() const { return windowType; }
    const float* getWindow() const { return window; }

    // What the factory checks after construction: the class's own status, or
    // a failure recorded through the base object.
    VnlStatus creationStatus() const;

    // Number of significant bits of n, less 1 for a power of two: log2 n for
    // a power of two, the next integer above otherwise, -1 for 0.
    static int orderOf(int n);

protected:
    // Allocates the window through the table and computes it; a failed
    // allocation leaves status at kStatusOutOfMemory.
    CvnlfFFT_If(int length, int zeroPadFactor, int windowType);

    // The forward transform's input steps in dst (fftSize floats): copy
    // `length` samples unless dst is in, zero the padding, apply the window
    // unless it is rectangular.
    void loadWindowedBlock(float* dst, const float* in) const;

    const int fftSize;
    const int length;
    float* window = nullptr;
    VnlStatus status = kStatusOk;
    const int windowType;
};

// The largest transform size accepted: 2^30.
constexpr int kVnlfMaxFFTSize = 1 << 30;

// Argument checks of every level's vnlfCreateFFT: lengths and factors that are
// powers of two (length at least 4), a transform size up to kVnlfMaxFFTSize and
// one of the eight window types; else kStatusInvalidArgument.
VnlStatus vnlfCheckFFTArguments(int length, int zeroPadFactor, int windowType);

// The factory steps shared by every level; FFTClass is constructed from
// (length, zeroPadFactor, windowType).
template <class FFTClass>
VnlStatus vnlfCreateFFTOf(CvnlfFFT_If** out, int length, int zeroPadFactor, int windowType)
{
    if (out == nullptr)
        return kStatusInvalidArgument;
    *out = nullptr;
    const VnlStatus check = vnlfCheckFFTArguments(length, zeroPadFactor, windowType);
    if (check != kStatusOk)
        return check;
    FFTClass* fft = new FFTClass(length, zeroPadFactor, windowType);
    if (fft == nullptr)
        return kStatusOutOfMemory;
    if (fft->creationStatus() != kStatusOk)
    {
        delete fft;
        return kStatusOutOfMemory;
    }
    *out = fft;
    return kStatusOk;
}

// The destroyer shared by every level: refuses a null object and any object
// whose exact class is not FFTClass (another level's, or a derived one).
template <class FFTClass>
VnlStatus vnlfDestroyFFTOf(CvnlfFFT_If** fft)
{
    if (fft == nullptr || *fft == nullptr || typeid(**fft) != typeid(FFTClass))
        return kStatusInvalidArgument;
    delete *fft;
    *fft = nullptr;
    return kStatusOk;
}
