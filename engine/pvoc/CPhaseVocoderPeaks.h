#pragma once

// Spectral peaks of one frame, found by the instantaneous frequency of its
// bins (or, while a note fills only part of the window, by their
// magnitudes), and the region of bins that each peak locks. Works on three
// index arrays of G = fftLength/2 entries that the caller owns:
// - regionPeak: per bin, its frequency estimate in bins, then the peak bin of
//   its region (defined for bins below maxBin);
// - peaks: the candidates, then the peak list (ascending bins);
// - peakScratch: frequency offsets of the bins, then the new peak list.
class CPhaseVocoderPeaks
{
public:
    CPhaseVocoderPeaks(int* regionPeak, int* peaks, int* peakScratch, int fftLength);

    // magnitude holds G + 1 values, advance the phase advance of bins 0 to
    // maxBin - 1 over one analysis hop of inputHop samples; maxBin lies in
    // 0 .. G. Returns the peak count (at least 1); the list in peaks ends with
    // maxBin - 1 (bin 0 when maxBin is 0).
    int pick(const float* magnitude, const float* advance, int inputHop, int maxBin);
    // The same with every bin's estimate the top of the magnitude hill it lies
    // on: the phases of a frame that a note only partly fills point its bins
    // at the wrong partials.
    int pickByMagnitude(const float* magnitude, int maxBin);

private:
    void estimateFrequencies(const float* advance, int inputHop, int maxBin);
    void climbMagnitudes(const float* magnitude, int maxBin);
    int pickFromEstimates(const float* magnitude, int maxBin);
    int findCandidates(int maxBin);
    int selectPeaks(const float* magnitude, int candidateCount, int maxBin);
    int takeLowAndSecond(const float* magnitude, int candidateCount, int& count);
    int takeMiddle(const float* magnitude, int candidateCount, int j, int maxBin, int& count);
    int regionTop(int j, int candidateCount, int maxBin) const;
    int regionBottom(int j) const;
    void takeUpper(const float* magnitude, int candidateCount, int j, int& count);
    int finishList(int peakCount, int candidateCount, int maxBin);
    void assignRegions(int peakCount, int maxBin);

    // Magnitude at candidate j, 0 past the last candidate (nothing above it).
    float candidateMagnitude(const float* magnitude, int j, int candidateCount) const;
    // Whether bin's estimate lies strictly nearer candidate j than candidate other.
    bool nearer(int bin, int j, int other) const;

    int* const m_regionPeak;
    int* const m_peaks;
    int* const m_scratch;
    const int m_fftLength;
    const int m_halfLength;
};
