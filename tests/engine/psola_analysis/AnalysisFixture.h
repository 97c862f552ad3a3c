/*
 * Provides the shared base for the PSOLA analysis suites. createAnalysis builds a pitch-mark list
 * with room for 2048 marks and an analysis writing into it. feedInBlocks streams a mono signal in
 * fixed-size blocks, and allMarks copies the list out. TearDown destroys the analysis before the
 * marks it writes into. Tests that create several analyses in turn call TearDown themselves
 * between cases.
 */
#pragma once

#include "engine/marks/CPitchMarks.h"
#include "engine/psola_analysis/CPSOLAAnalysisIf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Three harmonics at phase p of the fundamental: the voiced tone the analysis
// suites feed.
inline float harmonicMix(double p, double amplitude)
{
    return static_cast<float>(amplitude * (0.6 * std::sin(p) + 0.25 * std::sin(2.0 * p + 0.3) + 0.15 * std::sin(3.0 * p + 1.1)));
}

// An analysis writing into pitch marks of its own, fed with mono signals.
class AnalysisFixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        destroyObject(&analysis);
        destroyObject(&marks);
    }

    void createAnalysis(float rate, int windowMode, int channels, int trackerFlag, int kind, int bufferSize)
    {
        ASSERT_EQ(createPitchMarks(&marks), kStatusOk);
        ASSERT_EQ(marks->allocate(2048), kStatusOk);
        ASSERT_EQ(createPSOLAAnalysis(&analysis, marks, rate, windowMode, channels, trackerFlag, kind, bufferSize), kStatusOk);
    }

    void feedInBlocks(const std::vector<float>& mono, int block)
    {
        for (std::size_t at = 0; at < mono.size(); at += static_cast<std::size_t>(block))
        {
            const float* channels[1] = {mono.data() + at};
            // The last block is cut down to the samples left, so no read runs past the signal.
            analysis->analyse(channels, static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), mono.size() - at)));
        }
    }

    std::vector<PitchMark> allMarks() const
    {
        PitchMark* items = nullptr;
        const int count = marks->getMarks(&items);
        return std::vector<PitchMark>(items, items + count);
    }

    CPitchMarksIf* marks = nullptr;
    CPSOLAAnalysisIf* analysis = nullptr;
};
