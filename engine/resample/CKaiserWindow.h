#pragma once

// The Kaiser window shared by the sinc tables of the resamplers and of the
// PSOLA grains. Single precision throughout, so that every table built from it
// is the same on every machine.
class CKaiserWindow
{
public:
    // Modified Bessel function of the first kind, order 0, summed from its
    // power series until a term falls below 1e-21 of the sum.
    static float besselI0(float x);

    // Entry index of a window of length entries (the right half of a
    // symmetric window, 1 at index 0 and I0(0)/I0(beta) at length - 1):
    // I0(beta sqrt(1 - (index / (length - 1))^2)) / I0(beta).
    static float value(float beta, int index, int length);
};
