// The known signal every audio test sends through the program and its plug-ins, and the one check
// of what comes back: the tests' JACK client plays it live, the signal file tool writes it into a
// sound file for the offline hosts and reads their output back.
//
// On the left channel an impulse train then a noise burst, on the right the other way round, each
// half SIGNAL_FRAMES / 2 long. Impulses come closer than a JACK period apart and each has an
// amplitude of its own, so every period of the signal holds sound and differs from the others. No
// sample is zero where the signal starts, so its first frame shows where it arrived. Every value
// is a float with at most 24 significant bits, exact in any float sound file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sonvella::test
{
inline constexpr int SIGNAL_CHANNELS = 2;
inline constexpr int64_t SIGNAL_FRAMES = 48000;

namespace detail
{
inline constexpr int IMPULSE_SPACING[SIGNAL_CHANNELS] = { 61, 53 };
inline constexpr float IMPULSE_SIGN[SIGNAL_CHANNELS] = { 1.0f, -1.0f };
inline constexpr uint64_t NOISE_SEED[SIGNAL_CHANNELS] = { 0x5eed0001u, 0x5eed0002u };

inline uint64_t split_mix (uint64_t x)
{
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

inline float impulse_train (int channel, int64_t n)
{
    if (n % IMPULSE_SPACING[channel] != 0)
        return 0.0f;
    const auto index = n / IMPULSE_SPACING[channel];
    return IMPULSE_SIGN[channel] * static_cast<float> (index % 1000 + 1) / 1024.0f;
}

inline float noise (int channel, int64_t n)
{
    // 24 bits of noise in [-0.5, 0.5), never exactly zero.
    const auto bits = static_cast<int64_t> (split_mix (NOISE_SEED[channel] ^ static_cast<uint64_t> (n)) >> 40);
    const auto value = static_cast<float> (bits - (1 << 23)) / static_cast<float> (1 << 24);
    return value != 0.0f ? value : 1.0f / 1024.0f;
}
} // namespace detail

// Sample `n` of the signal's `channel`; silence before and after it.
inline float signal_sample (int channel, int64_t n)
{
    if (n < 0 || n >= SIGNAL_FRAMES)
        return 0.0f;
    const auto half = SIGNAL_FRAMES / 2;
    const bool first_half = n < half;
    const bool train = (channel == 0) == first_half;
    return train ? detail::impulse_train (channel, n) : detail::noise (channel, first_half ? n : n - half);
}

// What one received channel should carry: the signal of a channel, or silence.
struct EXPECTED_T
{
    bool silent = false;
    int signal_channel = 0;
};

// Whether `frames` received samples are exactly what was expected from frame `first` of the signal
// on: the same bits, silence included.
inline bool matches_signal (const EXPECTED_T& expected, const float* got, int64_t first, size_t frames)
{
    for (size_t i = 0; i < frames; ++i)
    {
        const auto want = expected.silent ? 0.0f : signal_sample (expected.signal_channel, first + static_cast<int64_t> (i));
        if (got[i] != want)
            return false;
    }
    return true;
}
} // namespace sonvella::test
