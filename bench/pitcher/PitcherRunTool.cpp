// Streams the voice material through the pitcher in 512-frame blocks.
//
//   lumora_pitcher_run profile SECONDS BUFFERS SEMITONES FORMANTS(0|1) [LEVEL]
//     stereo material in the first two of BUFFERS (one when BUFFERS is 1),
//     the rest silent; a harness for callgrind. LEVEL caps the operation table
//     after creation (0: generic, -1: best).
//   lumora_pitcher_run record FILE [LEVEL] | check FILE [LEVEL]
//     runs the fixed cases below and writes their output, or compares it with
//     a recording: silent channels bit for bit, the others within float
//     rounding, and reports which cases are bit-identical. LEVEL caps the
//     operation table as above; the reference in reference/ is the best level.
#include "VoiceMaterial.h"

#include "engine/pitcher/CLumoraRTPitcher.h"
#include "foundation/VnlfFunctionTable.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr int kRate = 44100;
constexpr int kBlock = 512;
// The bound on each case's worst relative RMS against the recording.
constexpr double kTolerance = 1.0e-6;

using Channels = std::vector<std::vector<float>>;

// One buffer's input: a voice, or silence; the voice sounds between the
// start and end frame.
struct Source
{
    // -1 means silence; 0 and 1 index the two voices built in inputFor.
    int voice = -1;
    int start = 0;
    // An end of INT_MAX is clamped to the signal length in inputFor, so the voice runs to the end.
    int end = INT_MAX;
};

struct Case
{
    const char* name;
    double semitones;
    bool formantsKept;
    int frames;
    std::vector<Source> sources;
};

Channels inputFor(const std::vector<Source>& sources, int frames)
{
    const std::vector<float> voices[2] = {voiceMaterial(kRate, frames), voiceMaterial(kRate, frames, 210.0, 1300.0)};
    // Every buffer starts zeroed; only buffers with a voice are overwritten, from max(0, start) up
    // to min(frames, end).
    Channels in(sources.size(), std::vector<float>(static_cast<std::size_t>(frames), 0.0f));
    for (std::size_t c = 0; c < sources.size(); ++c)
        if (sources[c].voice >= 0)
            for (int i = std::max(0, sources[c].start); i < std::min(frames, sources[c].end); ++i)
                in[c][static_cast<std::size_t>(i)] = voices[sources[c].voice][static_cast<std::size_t>(i)];
    return in;
}

Channels run(const Channels& in, double semitones, bool formantsKept, int level)
{
    const int channels = static_cast<int>(in.size());
    // All channels share channel 0's length, because inputFor builds them equally long.
    const int frames = static_cast<int>(in[0].size());
    CLumoraRTPitcher* pitcher = nullptr;
    if (createRTPitcher(&pitcher, kRate, channels) != kStatusOk)
    {
        std::fprintf(stderr, "no pitcher\n");
        std::exit(2);
    }
    vnlfInit(level);
    // +7 semitones gives 2^(7/12) ≈ 1.498, and -5 gives about 0.749.
    const float factor = static_cast<float>(std::pow(2.0, semitones / 12.0));
    pitcher->setPitchFactor(factor);
    if (formantsKept)
        pitcher->setFormantFactor(factor);
    // The output starts as a copy of the input and is processed in place. Frames past the last
    // whole block keep their input: one second, 44100 frames, is 86 blocks (44032), leaving 68
    // frames.
    Channels out = in;
    std::vector<float*> pointers(in.size());
    for (int start = 0; start + kBlock <= frames; start += kBlock)
    {
        for (int c = 0; c < channels; ++c)
            pointers[static_cast<std::size_t>(c)] = out[static_cast<std::size_t>(c)].data() + start;
        pitcher->process(pointers.data(), kBlock, pointers.data());
    }
    destroyObject(&pitcher);
    vnlfInit(-1);
    return out;
}

std::vector<Case> cases()
{
    const int second = kRate;
    const Source voice{0}, other{1}, silent{};
    const std::vector<Source> eight = {voice, other, silent, silent, silent, silent, silent, silent};
    // record writes these cases in this order and check reads them back the same way. The file
    // stores no names, so reordering or adding cases makes old recordings unreadable as intended.
    return {
        {"mono +7 formants kept", 7.0, true, second, {voice}},
        {"mono -5 formants moved", -5.0, false, second, {voice}},
        {"stereo +7 formants kept", 7.0, true, second, {voice, other}},
        {"stereo -5 formants kept", -5.0, true, second, {voice, other}},
        {"stereo +7 formants moved", 7.0, false, second, {voice, other}},
        {"stereo in 8 buffers +7 formants kept", 7.0, true, second, eight},
        {"stereo in 8 buffers -5 formants moved", -5.0, false, second, eight},
        // Channels falling silent and starting again mid-stream.
        {"gated trio +7 formants kept", 7.0, true, second,
         {{0, 0, second / 3}, {1, second / 4, 2 * second / 3}, {0, second / 2, second}}},
        {"gated in 4 buffers -5 formants kept", -5.0, true, 2 * second,
         {voice, {1, second / 10, 4 * second / 10}, {0, 9 * second / 10, 12 * second / 10}, silent}},
        {"gated pair +7 formants moved", 7.0, false, 2 * second,
         {{0, 0, 5 * second / 10}, {1, 3 * second / 10, 14 * second / 10}}},
    };
}

std::uint64_t bitHash(const std::vector<float>& x)
{
    // The hash folds in raw bit patterns, so -0.0 and +0.0, which compare equal, hash differently.
    std::uint64_t hash = 14695981039346656037ull;
    for (const float v : x)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        hash = (hash ^ bits) * 1099511628211ull;
    }
    return hash;
}

bool allZeroBits(const std::vector<float>& x)
{
    // signbit rejects -0.0, which compares equal to 0.0 and would otherwise pass.
    for (const float v : x)
        if (std::signbit(v) || v != 0.0f)
            return false;
    return true;
}

// Per channel: the bit hash, a flag for all +0.0 and, when not, the samples.
void record(const char* path, int level)
{
    std::ofstream file(path, std::ios::binary);
    for (const Case& c : cases())
        for (const std::vector<float>& channel : run(inputFor(c.sources, c.frames), c.semitones, c.formantsKept, level))
        {
            const std::uint64_t hash = bitHash(channel);
            const std::uint8_t zero = allZeroBits(channel) ? 1 : 0;
            file.write(reinterpret_cast<const char*>(&hash), sizeof hash);
            file.write(reinterpret_cast<const char*>(&zero), sizeof zero);
            // A silent channel stores only its hash and flag; check then compares against zeros it
            // fills itself.
            if (zero == 0)
                file.write(reinterpret_cast<const char*>(channel.data()), static_cast<std::streamsize>(channel.size() * sizeof(float)));
        }
}

double relativeRms(const std::vector<float>& x, const std::vector<float>& reference)
{
    double error = 0.0, power = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double d = static_cast<double>(x[i]) - reference[i];
        error += d * d;
        power += static_cast<double>(reference[i]) * reference[i];
    }
    // With a silent reference there is nothing to normalise by, so the root of the summed squared
    // error is returned as is.
    return power > 0.0 ? std::sqrt(error / power) : std::sqrt(error);
}

int check(const char* path, int level)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        std::fprintf(stderr, "no recording at %s\n", path);
        return 2;
    }
    int failures = 0;
    for (const Case& c : cases())
    {
        const Channels out = run(inputFor(c.sources, c.frames), c.semitones, c.formantsKept, level);
        bool identical = true;
        double worst = 0.0;
        for (std::size_t ch = 0; ch < out.size(); ++ch)
        {
            std::uint64_t hash = 0;
            std::uint8_t zero = 0;
            // Reads mirror record's writes field by field and are not checked one by one; a short
            // file is caught once, after all cases.
            file.read(reinterpret_cast<char*>(&hash), sizeof hash);
            file.read(reinterpret_cast<char*>(&zero), sizeof zero);
            std::vector<float> reference(out[ch].size(), 0.0f);
            if (zero == 0)
                file.read(reinterpret_cast<char*>(reference.data()), static_cast<std::streamsize>(reference.size() * sizeof(float)));
            const bool same = bitHash(out[ch]) == hash;
            identical = identical && same;
            // A channel silent in the recording must match bit for bit; the other channels only
            // need to stay within kTolerance.
            if (zero != 0 && !same)
            {
                std::printf("  channel %zu: silent in the recording, not bit-identical now\n", ch);
                ++failures;
            }
            worst = std::max(worst, relativeRms(out[ch], reference));
        }
        // Each case passes or fails on its worst channel, which adds at most one failure on top of
        // any silent-channel failures.
        const bool pass = worst <= kTolerance;
        failures += pass ? 0 : 1;
        std::printf("%-40s %s  relative rms %.3g%s\n", c.name, pass ? "ok  " : "FAIL", worst, identical ? "  bit-identical" : "");
    }
    // A short recording returns 2 and overrides the pass or fail result.
    if (!file)
    {
        std::fprintf(stderr, "recording too short\n");
        return 2;
    }
    return failures == 0 ? 0 : 1;
}

int profile(int argc, char** argv)
{
    if (argc < 6)
        return 2;
    // SECONDS may be fractional; for example, 2.5 gives 110250 frames.
    const int frames = static_cast<int>(std::atof(argv[2]) * kRate);
    const int buffers = std::atoi(argv[3]);
    const double semitones = std::atof(argv[4]);
    const bool formantsKept = std::atoi(argv[5]) != 0;
    const int level = argc > 6 ? std::atoi(argv[6]) : -1;
    // BUFFERS of 0 or less still gets one buffer. With one buffer only the first voice plays; with
    // more, the second voice goes in buffer 1 and the rest stay silent.
    std::vector<Source> sources(static_cast<std::size_t>(std::max(buffers, 1)));
    sources[0].voice = 0;
    if (buffers > 1)
        sources[1].voice = 1;
    const Channels out = run(inputFor(sources, frames), semitones, formantsKept, level);
    // Printing the last sample uses the output, so the run isn't optimised away.
    std::printf("%d buffers, %.0f frames, level %d, last sample %g\n", buffers, static_cast<double>(frames), level,
                static_cast<double>(out[0].back()));
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "profile")
        return profile(argc, argv);
    // record and check take LEVEL from the third argument; profile parses its own arguments.
    const int level = argc > 3 ? std::atoi(argv[3]) : -1;
    if (command == "record" && argc > 2)
        return (record(argv[2], level), 0);
    if (command == "check" && argc > 2)
        return check(argv[2], level);
    std::fprintf(stderr, "usage: lumora_pitcher_run profile SECONDS BUFFERS SEMITONES FORMANTS [LEVEL] | record FILE [LEVEL] | check FILE [LEVEL]\n");
    return 2;
}
