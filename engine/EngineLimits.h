#pragma once

// What the engine is made for, checked by each stage that can be made alone.

// The per-channel pointer tables of the stages hold this many channels.
constexpr int kMaxEngineChannels = 48;

// The rates the engine runs at; the real-time front, and with it the
// plug-in, starts at the lowest rate audio is commonly recorded at.
constexpr float kMinEngineSampleRate = 8000.0f;
constexpr float kMaxEngineSampleRate = 384000.0f;
constexpr int kMinRTSampleRate = 11025;

// Stretch, pitch and their product: beyond these the work buffers, sized at
// creation for the smallest product, or the frame counts derived from them
// would overrun.
constexpr float kMinEngineFactor = 0.1f;
constexpr float kMaxEngineFactor = 10.0f;

// The PSOLA synthesis's own pitch, which only its interpolated grains use
// (the engine leaves it at 1): four octaves either way.
constexpr float kMinGrainPitch = 1.0f / 16.0f;
constexpr float kMaxGrainPitch = 16.0f;
