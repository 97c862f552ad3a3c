// Runs in a process of its own (one test per process under CTest), so it sees
// the selector as it is at load.
#include "foundation/VnlfFunctionTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
TEST(FirstInit, EightThreadsRaceTheFirstInitAndCallThroughTheTable)
{
    ASSERT_EQ(vnlfGetLevel(), -1);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    std::vector<float> results(8, 0.0f);
    for (int i = 0; i < 8; ++i)
    {
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            while (ready.load() < 8)
            {
            }
            vnlfInit(-1);
            float data[4] = {1, 2, 3, static_cast<float>(i)};
            const float ones[4] = {1, 1, 1, 1};
            vnlfFunctionTable.vnlfAdd(data, ones, 4);
            vnlfFunctionTable.vnlfDotProduct(data, ones, &results[static_cast<std::size_t>(i)], 4);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(results[static_cast<std::size_t>(i)], 10.0f + static_cast<float>(i));
    EXPECT_GE(vnlfGetLevel(), 0);
}
} // namespace
