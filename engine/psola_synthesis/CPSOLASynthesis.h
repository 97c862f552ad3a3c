#pragma once

#include "engine/psola_synthesis/CCutRules.h"
#include "engine/psola_synthesis/CGrainRenderer.h"
#include "engine/psola_synthesis/CGuardedChannels.h"
#include "engine/psola_synthesis/CMarkSelection.h"
#include "engine/psola_synthesis/CPSOLASynthesisIf.h"
#include "engine/psola_synthesis/Grain.h"
#include "engine/psola_synthesis/GrainCursor.h"
#include "engine/psola_synthesis/GrainSettings.h"
#include "engine/psola_synthesis/HeldInput.h"
#include "foundation/CTArray.h"

namespace PSOLASynthForLumoraPro
{

// The grain loop: per grain it selects a mark, decides the grain (plan),
// writes it (CGrainRenderer) and moves its cursor on (advance). The input
// estimate plans and advances a copy of the cursor without writing.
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
    void setOnsets(const COnsetDetector* detector, int lead) override;
    int getWritePosition() const override { return m_cursor.outputPosition; }
    float getCurrentPeriod() const override;
    float getCurrentEnergy() const override;
    float getCurrentTrackerValue() const override;
    void setHold(int on) override;
    double getPosition() const override { return m_cursor.readPosition; }
    void setReadPosition(double x) override;
    void setOutputFrames(int frames) override;
    int getCurrentMarkIndex() const override { return m_cursor.previousMark; }

private:
    // The grain after cursor c; projecting (for the estimate), its mark and
    // cut may lie beyond the held input.
    Grain plan(const GrainCursor& c, bool projecting) const;
    void advance(GrainCursor& c, const Grain& g) const;
    int loopEnd(const GrainCursor& c) const;
    int placeGrains();
    // Unstretched plain grains are cut at the read position.
    int unstretchedCut(const GrainCursor& c, int markInput, bool projecting) const;

    bool appendInput(const float* const* input, int frames);
    // Moves the held input back to the start of the blocks.
    void compactInput();
    void trimInput();
    void deliver(float* const* output);
    void updateQuiet();

    CPitchMarksIf* m_marks;
    GrainSettings m_settings;
    CGuardedChannels m_input;
    CGuardedChannels m_output;
    // Per channel: every input and output sample a grain may still read is
    // +0.0, so placing, trimming and delivering would only move +0.0 about.
    CTArray<bool> m_quiet;
    HeldInput m_held;
    GrainCursor m_cursor;
    CMarkSelection m_selection;
    CCutRules m_cutRules;
    CGrainRenderer m_renderer;

    int m_channels;
    int m_outputCapacity;
    int m_requestedFrames;
    // The mark of the grain placed last, for the readings.
    int m_currentMarkIndex = 0;
};

} // namespace PSOLASynthForLumoraPro
