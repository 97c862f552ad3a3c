#include "editor/FactorText.h"
#include "editor/InputRangeTable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST(FactorText, FormatsPercentSemitonesAndPlainValues)
{
    const struct
    {
        float value;
        int mode;
        const char* text;
    } cases[] = {
        {0.5f, 0, "100.00"}, {0.0f, 0, " 50.00"}, {1.0f, 0, "200.00"}, {0.75f, 0, "141.42"},
        {0.5f, 1, " +0.00"}, {0.0f, 1, "-12.00"}, {1.0f, 1, "+12.00"}, {0.25f, 1, " -6.00"},
        {0.25f, 2, "0.25"},  {0.25f, -1, "0.25"},
        // A hair below the middle is no negative zero; a hundredth below still shows its sign.
        {std::nextafter(0.5f, 0.0f), 1, " +0.00"}, {0.49999997f, 1, " +0.00"}, {0.49975f, 1, " -0.01"},
        {-0.0f, 2, "0.00"}, {-0.004f, 2, "0.00"},
    };
    for (const auto& c : cases)
    {
        juce::String text;
        formatFactorText(c.value, text, c.mode);
        EXPECT_EQ(text, c.text) << c.value << " in mode " << c.mode;
    }
}

TEST(FactorText, ReadsTypedNumbers)
{
    const struct
    {
        const char* text;
        int mode;
        float value;
    } cases[] = {
        {"75", 0, 0.2924813f},  {"100", 0, 0.5f}, {"200", 0, 1.0f}, {"1,5", 1, 0.5625f},
        {"-12", 1, 0.0f},       {"+12", 1, 1.0f}, {"abc", 1, 0.5f}, {"0.3", 2, 0.3f},
        {"6 semitones", 1, 0.75f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(parseFactorText(c.text, c.mode), c.value, 2e-7f) << c.text << " in mode " << c.mode;

    // Zero percent lies below the range; a negative percentage has no value.
    EXPECT_EQ(parseFactorText("0", 0), -INFINITY);
    EXPECT_TRUE(std::isnan(parseFactorText("-5", 0)));
}

TEST(InputRanges, NearestRowByEnvelopeOrder)
{
    const struct
    {
        float order;
        int row;
    } cases[] = {
        // Ties keep the earlier row, the larger order.
        {224.0f, 0}, {100.0f, 3}, {36.0f, 5},
        {8.0f, 6},   {128.0f, 3}, {512.0f, 0}, {99.0f, 4},
        // Only an order 1000 or more from every row has none.
        {1255.0f, 0}, {1300.0f, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findNearestInputRange(c.order), c.row) << c.order;
}

TEST(InputRanges, RowsSelectTheirOrderThroughTheInputParameter)
{
    for (int row = 0; row < kNumInputRanges; ++row)
    {
        const float input = inputParameterOfRange(row);
        EXPECT_EQ(findNearestInputRange(input * 504.0f + 8.0f), row);
        // The number in each name is the Input value, rounded.
        const juce::String name = kInputRangeTable[row].name;
        EXPECT_EQ(name.fromLastOccurrenceOf("(", false, false).getFloatValue(),
                  std::round(input * 100.0f) / 100.0f)
            << name;
    }
    EXPECT_NEAR(inputParameterOfRange(3), 0.2380952f, 1e-7f);
}
} // namespace
