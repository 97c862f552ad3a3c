#pragma once

#include "engine/psola_synthesis/CPSOLASynthesisIf.h"
#include "foundation/CTArray.h"

namespace PSOLASynthForLumoraPro
{

class CPSOLASynthesis final : public CPSOLASynthesisIf
{
public:
    CPSOLASynthesis(CPitchMarksIf* marks, int requestedFrames, int channels, int maxFrames);
    CPSOLASynthesis(const CPSOLASynthesis&) = delete;
    CPSOLASynthesis& operator=(const CPSOLASynthesis&) = delete;

    // Allocates and fills the tables and the channel buffers.
    VnlStatus initialise();

    int startAt(int position) override;
    int reset() override;
    int shiftMarkIndices(int delta) override;
    int process(const float* const* input, int frames, float* const* output) override;
    int requestOutput(int frames) override;
    int getInputFramesNeeded() const override;
    int setPitchFactor(float pitchFactor) override;
    int setIntegerPlacement(int on) override;
    void setStretchFactor(float stretchFactor) override;
    void setTransientHandling(int on) override;
    void setTransientSkip(int samples) override;
    void setOnsetThreshold(float threshold) override;
    int getWritePosition() const override { return m_outputPosition; }
    float getCurrentPeriod() const override;
    float getCurrentEnergy() const override;
    float getCurrentTrackerValue() const override;
    void setHold(int on) override;
    double getPosition() const override { return m_readPosition; }
    void setReadPosition(double x) override;
    void setOutputFrames(int frames) override;
    int getCurrentMarkIndex() const override { return m_previousMarkIndex; }

private:
    bool buildTables();
    bool allocateChannels();
    bool growInput(int frames);
    // Moves the held input back to the start of the allocation.
    void compactInput();
    bool appendInput(const float* const* input, int frames);
    int placeGrains();
    // One grain at mark index, input-buffer index m.
    void placeGrain(int index, int m);
    void trimInput();
    void deliver(float* const* output);
    void updateQuiet();
    void clearQuiet();

    // Pieces of the grain loop that process and the estimate share.
    int nearestMarkIndex(int previous, double readPosition, bool skipRepeatedTransient, double* selectionError) const;
    int nearerOfPair(int index, double target) const;
    bool copiesThrough() const;
    bool anchorsTransients() const;
    // The marks whose onsets a grain at mark index may hold.
    int firstOnsetMark(int index) const;
    int lastOnsetMark(int index) const;
    bool holdsOnset(int index, int begin, int end) const;
    // The input index to cut the grain at mark index (input index m) at.
    int transientAnchor(int index, int m) const;
    // Where marks are skipped, a tone's grain (mark index, input index m) is
    // cut near the read position instead of at its mark (alignedCut): about
    // the read position less the fades' lag, within the reach of a grain of
    // period samples.
    bool alignsTones() const;
    double alignmentTarget(double readPosition, int length) const;
    static int alignmentReach(int period);
    double selectionTarget(double readPosition, int length) const;
    // free: the cut left the mark, and the grain need not span a mark distance.
    int alignedCut(int index, int m, bool* free) const;
    // Sums over the channels of length inputs from index a (previous) and b (next).
    struct Overlap
    {
        double product = 0.0;
        double previous = 0.0;
        double next = 0.0;
        // The normalised correlation, 0 where either is silent.
        double continuity() const;
    };
    Overlap overlap(int a, int b, int length) const;
    // own: the mark's cut against the grain before it.
    int matchingCut(int m, const Overlap& own, int target, int first, int last, bool* repeats) const;
    // Summed over the channels: of the length products from input indices a
    // and b, and of the squares of input index n.
    double dot(int a, int b, int length) const;
    double squareSum(int n) const;
    // Whether a grain cut at input index cut holds input index t.
    bool holds(int cut, int t) const;
    // Where within the input indices begin .. end a sharp rise of the level
    // lies, -1 for none.
    int transientOnset(int begin, int end) const;
    // Summed over the channels, of input index n and the largest within begin .. end.
    float inputLevel(int n) const;
    float peakLevel(int begin, int end) const;
    int unstretchedGrainIndex(int markInput) const;
    int tailLength(int index, int grainLength, double* carry) const;
    int localPeriod(int index, int distance, double* carry) const;
    int transientLength(int index) const;
    int transientSpan(int grainLength, int repeatCount, int lastTransientPosition, int markPosition) const;
    bool startsTransient(int index, bool inTransient) const;
    int reach(int grainLength, int repeatCount) const;
    int loopEnd(int grainLength, int repeatCount) const;
    // Grain segments are limited so that every grain stays within the guards.
    int longestGrain() const;
    int clampGrain(int samples) const;
    int outputSpan(int samples) const;

    void placePlainGrain(int m, bool afterTransient);
    void placeInterpolatedGrain(int m, bool afterTransient);
    void placePlainTransient(int m, int span, int length);
    void placeInterpolatedTransient(int m, int span, int length);

    // One output sample of every channel into m_sampleValues: the gain times
    // the sinc interpolation at offset (1/32768 samples) from input index base.
    void interpolate(long long offset, int base);
    // Fades the count outputs at the output position into the input
    // interpolated from base at the pitch factor, and moves the position past
    // them. Rounded offsets round to the nearest 1/32768 sample, others truncate.
    void crossfadeInterpolated(int base, int count, bool rounded);
    // Entry j × step of the fade table, rounded; inline, since it runs per sample.
    float fadeWeight(int j, float step) const
    {
        return m_fadeTable[static_cast<int>(static_cast<float>(j) * step + 0.5f)];
    }
    // weights[j] = fadeWeight(first + j, step) for j below count.
    void fillFadeWeights(float* weights, int first, int count, float step) const;
    float fadeStepFor(int n) const;
    int inputIndex(int position) const { return position + m_inputFill - m_inputEnd; }
    static int readTarget(double position);

    CPitchMarksIf* m_marks;
    // Per channel a block of front guard, capacity and back guard; the views
    // point at index 0 of the held input and of the output within them.
    CTArray<CTArray<float>> m_inputBlocks;
    CTArray<CTArray<float>> m_outputBlocks;
    CTArray<float*> m_inputBuffers;
    CTArray<float*> m_outputBuffers;
    // Per channel: every input and output sample a grain may still read is
    // +0.0, so placing, trimming and delivering would only move +0.0 about.
    CTArray<bool> m_quiet;

    float m_stretchFactor = 1.0f;
    float m_readIncrement = 1.0f;
    float m_pitchFactor = 1.0f;
    float m_inversePitch = 1.0f;
    float m_onsetThreshold = 0.7f;
    float m_pitchMargin = 1.0f;
    float m_stretchMargin = 1.0f;
    float m_interpolationGain = 0.99f;
    float m_kaiserBeta = 9.0f;
    float m_sincCutoff = 0.90234375f;

    CTArray<float> m_sincTable;
    CTArray<float> m_sincDelta;
    CTArray<float> m_fadeTable;

    double m_readPosition = 0.0;
    // What whole-sample grain spacing has left of the marks' mean period.
    double m_periodCarry = 0.0;
    // Where the marks played so far lie from the read position, summed.
    double m_selectionError = 0.0;

    int m_channels;
    int m_inputCapacity;
    int m_outputCapacity;
    int m_requestedFrames;
    int m_inputFill = 0;
    // Frames the input views have moved into their blocks: trimming moves
    // them on instead of moving the held input.
    int m_inputStart = 0;
    int m_outputEnd = 0;
    int m_outputPosition = 0;
    int m_inputEnd = 0;
    int m_grainLength = 0;
    int m_period = 0;
    int m_lastTransientPosition = 0;
    int m_markPosition = 0;
    int m_currentMarkIndex = 0;
    int m_previousMarkIndex = 0;
    int m_repeatCount = 1;
    int m_transientSkip = 1024;
    int m_sincLength = 768;
    int m_sincResolution = 256;
    int m_sincStep = 32768;
    int m_fadeLength = 32768;
    bool m_inTransient = false;
    bool m_interpolate = true;
    bool m_transientHandling = false;

    // Tap weights of the sample being interpolated, one wing each, and its
    // value per channel.
    CTArray<float> m_leftTaps;
    CTArray<float> m_rightTaps;
    CTArray<float> m_sampleValues;
};

} // namespace PSOLASynthForLumoraPro
