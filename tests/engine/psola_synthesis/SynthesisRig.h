#pragma once

#include "engine/onsets/COnsetDetector.h"
#include "engine/psola_synthesis/CPSOLASynthesisIf.h"

#include <vector>

class CPitchMarksIf;

using Signal = std::vector<std::vector<float>>; // one vector per channel

// A mark list and a synthesis reading it, made through the factories, with
// the three ways of feeding a stream that the tests compare.
class SynthesisRig
{
public:
    SynthesisRig(int requestedFrames, int channels, int maxFrames = 65536);
    ~SynthesisRig();
    SynthesisRig(const SynthesisRig&) = delete;
    SynthesisRig& operator=(const SynthesisRig&) = delete;

    PSOLASynthForLumoraPro::CPSOLASynthesisIf& synthesis() { return *m_synthesis; }
    CPitchMarksIf& marks() { return *m_marks; }

    // Voiced marks; those at a position listed in transients carry onset 1.
    void addMarks(const std::vector<int>& positions, const std::vector<int>& transients = {});

    // first frames in the first call, then block frames per call, while input lasts.
    Signal streamFixed(const Signal& input, int first, int block);
    // The whole input in the first call, then calls without input until the marks run out.
    Signal runUpFront(const Signal& input);
    // Per call exactly the frames that requestOutput asks for (the rest once it answers -1).
    Signal runByEstimate(const Signal& input);

private:
    void detectOnsets(const Signal& input);
    // One call; appends the delivered frames to output, false when it returned -1.
    bool call(const Signal& input, int from, int frames, Signal& output);

    CPitchMarksIf* m_marks = nullptr;
    PSOLASynthForLumoraPro::CPSOLASynthesisIf* m_synthesis = nullptr;
    COnsetDetector m_onsets;
    int m_requestedFrames;
    int m_channels;
};

// Marks every step samples from 0 up to (not including) end.
std::vector<int> regularMarks(int step, int end);

// A broadband test signal (three sines and white noise), different per channel.
Signal testSignal(int channels, int frames);
