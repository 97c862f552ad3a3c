#pragma once

// What makes a hit, in one place: the onset detector's thresholds, with their
// meaning at 44100 Hz, where a block is 32 samples (0.73 ms). A hit is a block
// whose slopes' energy (the signal's steps from sample to sample) jumps far
// above every block of the last dozen milliseconds and comes close to its top
// at once: a drum, a pluck or a click rises so, also over a held chord; a
// note's swell, a faded-in or Gaussian burst, a vowel or a voice's next
// glottal pulse does not. How loud the hit is, the signal's energy says.
namespace OnsetThresholds
{
// Blocks before a block that it must rise above: 512 samples, 11.6 ms, longer
// than a voice's period, so that a glottal pulse meets the one before it.
constexpr int kHistoryBlocks = 16;
// How far above them: 12 dB in energy.
constexpr float kRise = 16.0f;
// Blocks after the rise within which the energy must come close to its top:
// the loudest pair of the first four blocks (2.9 ms) within 5 dB of the
// loudest pair up to the 15th (11.6 ms in all, the half frame by which the
// band split's output trails the input, so that every later stage meets a
// hit judged). A low tone that starts at a zero crossing reaches its crest a
// quarter period on, 4.5 ms at 55 Hz, most of the way within the early
// pairs; a vowel's glottal pulses grow from period to period for 20 ms and more.
constexpr int kEarlyBlocks = 4;
constexpr int kJudgedBlocks = 15;
constexpr float kCloseToTop = 0.3f;
// A pair of blocks whose signal is 6 dB above the hit's loudest pair is a
// sound of its own: a vowel after its consonant, the next note of a phrase.
constexpr float kOvertaken = 4.0f;
// A hit whose signal rises 12 dB above the loudest block before it (in pairs)
// stands out: what precedes it ends where it starts.
constexpr float kStandsOut = 16.0f;
// A rise whose signal stays 30 dB below what was heard in the last half
// second or so (the level falls 60 dB over 700 blocks), or below -80 dB full
// scale, is residue: a room's tail, a band's ringing after a note, not a hit.
constexpr float kLevelDecay = 0.98f;
constexpr float kAudibleBelowLevel = 1.0e-3f;
constexpr float kSilentPerSample = 1.0e-8f;
} // namespace OnsetThresholds
