// The known signal every audio test sends through the program or a host, and the check of what came
// back: a stretch of samples is right when it equals the signal sample for sample, starting at a
// given frame of the signal (silence before and after it).
#pragma once

#include <cstddef>
#include <cstdint>

namespace sonvella::test_signal
{
constexpr int NUM_CHANNELS = 2;

// The signal: on the left channel an impulse train then a noise burst, on the right the other way
// round, each half SIGNAL_FRAMES / 2 long. Impulses come closer than a period apart and each has
// an amplitude of its own, so every period of the signal holds sound and differs from the others.
// Every value is exact in 32-bit floating point.
constexpr int64_t SIGNAL_FRAMES = 48000;

// Where a stretch should hold no sound at all, in place of a channel of the signal.
constexpr int SILENCE = -1;

inline uint64_t split_mix (uint64_t x)
{
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

inline float impulse_train (int channel, int64_t n)
{
    constexpr int spacing[NUM_CHANNELS] = { 61, 53 };
    constexpr float sign[NUM_CHANNELS] = { 1.0f, -1.0f };
    if (n % spacing[channel] != 0)
        return 0.0f;
    const auto index = n / spacing[channel];
    return sign[channel] * static_cast<float> (index % 1000 + 1) / 1024.0f;
}

inline float noise (int channel, int64_t n)
{
    // 24 bits of noise in [-0.5, 0.5), never exactly zero.
    constexpr uint64_t seed[NUM_CHANNELS] = { 0x5eed0001u, 0x5eed0002u };
    const auto bits = static_cast<int64_t> (split_mix (seed[channel] ^ static_cast<uint64_t> (n)) >> 40);
    const auto value = static_cast<float> (bits - (1 << 23)) / static_cast<float> (1 << 24);
    return value != 0.0f ? value : 1.0f / 1024.0f;
}

// Sample `n` of channel `channel` (0 or 1, or SILENCE); zero outside the signal.
inline float signal_sample (int channel, int64_t n)
{
    if (channel == SILENCE || n < 0 || n >= SIGNAL_FRAMES)
        return 0.0f;
    const auto half = SIGNAL_FRAMES / 2;
    const bool first_half = n < half;
    const bool train = (channel == 0) == first_half;
    return train ? impulse_train (channel, n) : noise (channel, first_half ? n : n - half);
}

// The index of the first of `frames` samples that differs from the signal's channel `channel`
// starting at its frame `first` (which may lie before the signal or after it), or `frames` when
// every one is right.
inline size_t first_mismatch (const float* got, size_t frames, int channel, int64_t first)
{
    for (size_t i = 0; i < frames; ++i)
        if (got[i] != signal_sample (channel, first + static_cast<int64_t> (i)))
            return i;
    return frames;
}
} // namespace sonvella::test_signal
