// The level FFT objects' transforms call no heap function, FFTW's included.
#include "foundation/CvnlfFFT_If.h"
#include "foundation/VnlfFunctionTable.h"
#include "tests/support/HeapInterposer.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
TEST(LevelFFTHeap, TransformsCallNoHeapFunction)
{
    // Levels the processor cannot run are passed over rather than skipped, so the test still
    // checks the others.
    for (int level : {kLevelSSE2, kLevelSSE3, kLevelSSE4, kLevelAVX})
    {
        vnlfInit(level);
        if (vnlfGetLevel() != level)
            continue;
        for (int order = 2; order <= 20; ++order)
        {
            CvnlfFFT_If* fft = nullptr;
            {
                // Scoped to creation alone: a nonzero count shows the interposer sees FFTW's
                // planner before the transforms are required to show none.
                const HeapInterposer planning;
                ASSERT_EQ(vnlfFunctionTable.vnlfCreateFFT(&fft, 1 << order, 2, kWindowHann), kStatusOk);
                ASSERT_GT(planning.calls(), 0) << "the interposer sees FFTW's planner";
            }
            // Two floats per sample for factor 2, allocated before the transforms' interposer
            // starts counting.
            std::vector<float> buffer(static_cast<std::size_t>(2) << order, 0.25f);
            const HeapInterposer transforms;
            fft->forward(buffer.data(), buffer.data());
            fft->inverse(buffer.data(), buffer.data());
            // Read before vnlfDestroyFFT, so the destroy's heap calls are not part of the count.
            EXPECT_EQ(transforms.calls(), 0) << "level " << level << ", size " << (2 << order);
            vnlfFunctionTable.vnlfDestroyFFT(&fft);
        }
    }
    vnlfInit(-1);
}
} // namespace
