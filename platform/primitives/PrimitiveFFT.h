#pragma once

// Real FFTs of the primitive layer, over FFTW in single precision. A plan is
// bound at creation to one real array of 2^order floats and one work array of
// primFFTWorkBytes(order) bytes, and transforms between those two only, so
// that executing it never plans or allocates.
struct PrimitiveFFTPlan;

// Bytes of the work array (the half spectrum in FFTW's layout).
int primFFTWorkBytes(int order);

// The layer's allocator for work arrays, aligned for its SIMD code.
void* primMalloc(int bytes);
void primFree(void* block);

// Forward and inverse plans of 2^order points (order 2 to 30) between real and
// work, made with FFTW_ESTIMATE under the layer's one process-wide planner
// lock; null when no plan can be made.
PrimitiveFFTPlan* primFFTPlanCreate(int order, float* real, void* work);

// Destroys the plans (under the same lock); null is ignored.
void primFFTPlanFree(PrimitiveFFTPlan* plan);

// Transforms the bound real array and writes the packed spectrum (DC,
// Nyquist, then re/im of bins 1 .. N/2-1; no scaling) to packedOut.
void primFFTForwardToPacked(const PrimitiveFFTPlan* plan, float* packedOut);

// Reads a packed spectrum and writes the unscaled inverse transform into the
// bound real array; packedIn is left unchanged.
void primFFTInverseFromPacked(const PrimitiveFFTPlan* plan, const float* packedIn);

// Whether real may stand in for the bound real array in the two calls below:
// FFTW runs a plan on other arrays only at the alignment it was made for.
bool primFFTAcceptsArray(const PrimitiveFFTPlan* plan, const float* real);

// primFFTForwardToPacked on real (2^order floats, left unchanged) in place of
// the bound array, which saves copying the input there.
void primFFTForwardToPackedFrom(const PrimitiveFFTPlan* plan, const float* real, float* packedOut);

// primFFTInverseFromPacked writing into real (2^order floats) in place of the
// bound array, which saves copying the result out of it.
void primFFTInverseFromPackedInto(const PrimitiveFFTPlan* plan, const float* packedIn, float* real);

// Whether spectrum may stand in for the work array in the two calls below.
bool primFFTAcceptsSpectrum(const PrimitiveFFTPlan* plan, const float* spectrum);

// primFFTForwardToPackedFrom writing straight into packedOut, which has room
// for 2^order + 2 floats, the last two left unspecified, and is another array
// than real.
void primFFTForwardIntoPadded(const PrimitiveFFTPlan* plan, const float* real, float* packedOut);

// primFFTInverseFromPackedInto reading the spectrum where it is: packedIn has
// room for 2^order + 2 floats and is left unspecified; real is another array.
void primFFTInverseConsuming(const PrimitiveFFTPlan* plan, float* packedIn, float* real);
