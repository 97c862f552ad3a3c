#pragma once

#include "foundation/CvnlfFFT_If.h"
#include "foundation/VnlfFunctionTable.h"
#include "tests/foundation/fft/FFTTestSupport.h"

#include <gtest/gtest.h>

// A test run with the processor level of its parameter installed, skipped on a
// processor without it; FFT objects come from that level's factory.
class LevelFFTFixture : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        vnlfInit(GetParam());
        if (vnlfGetLevel() != GetParam())
            GTEST_SKIP() << "the processor does not support level " << GetParam();
    }
    void TearDown() override { vnlfInit(-1); }

    static CvnlfFFT_If* create(int length, int factor, int window)
    {
        CvnlfFFT_If* fft = nullptr;
        EXPECT_EQ(vnlfFunctionTable.vnlfCreateFFT(&fft, length, factor, window), kStatusOk);
        return fft;
    }
};
