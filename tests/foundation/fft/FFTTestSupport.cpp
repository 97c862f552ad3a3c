/*
 * Fills a vector of count floats drawn uniformly from [-1, 1) by a Mersenne Twister seeded with
 * seed, so a fixed seed gives fixed test data.
 */
#include "FFTTestSupport.h"

#include <random>

std::vector<float> noise(int count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> values(static_cast<std::size_t>(count));
    for (float& v : values)
        v = uniform(generator);
    return values;
}
