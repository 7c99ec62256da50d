// The processor driven as a plug-in host drives it: the channel layouts it offers, and every block
// size from 1 to 8192 frames, in an order that changes the size at every call, at the sample
// rates hosts run at, for every offered layout, processed and bypassed.
#include "shell/plugin_processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

namespace sonvella
{
namespace
{
using SET_T = juce::AudioChannelSet;

constexpr int MAX_BLOCK = 8192;

// What a host leaves in the output-only channels before the call: the processor must overwrite it.
constexpr float HOST_GARBAGE = 1.0e30f;

// A different signal on each channel that repeats only after far more frames than a block holds.
constexpr int SIGNAL_PERIOD = 100003;

float signal_sample (int channel, int64_t frame)
{
    auto x = static_cast<uint32_t> ((frame % SIGNAL_PERIOD) * 2654435761u + static_cast<uint32_t> (channel) * 40503u);
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    // 24 bits in [-0.5, 0.5), as a float holds them exactly.
    return static_cast<float> (static_cast<int32_t> (x >> 8) - (1 << 23)) / static_cast<float> (1 << 24);
}

struct LAYOUT_T
{
    const char* name;
    SET_T input, output;
};

const std::array<LAYOUT_T, 5> OFFERED_LAYOUTS { {
    { "stereo_to_stereo", SET_T::stereo(), SET_T::stereo() },
    { "mono_to_mono", SET_T::mono(), SET_T::mono() },
    { "mono_to_stereo", SET_T::mono(), SET_T::stereo() },
    { "none_to_stereo", SET_T::disabled(), SET_T::stereo() },
    { "none_to_mono", SET_T::disabled(), SET_T::mono() },
} };

constexpr std::array<double, 5> HOST_RATES { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };

// Sample-exact: the same bits.
bool same_sample (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

juce::AudioProcessor::BusesLayout layout_of (const SET_T& input, const SET_T& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return layout;
}
} // namespace

TEST (HOSTED_AUDIO, OffersMonoOrStereoWithNoMoreInputsThanOutputs)
{
    struct CASE_T
    {
        SET_T input, output;
        bool offered;
    };
    const CASE_T cases[] {
        { SET_T::stereo(), SET_T::stereo(), true },
        { SET_T::mono(), SET_T::mono(), true },
        { SET_T::mono(), SET_T::stereo(), true },
        { SET_T::disabled(), SET_T::stereo(), true },
        { SET_T::disabled(), SET_T::mono(), true },
        // The right channel would be lost.
        { SET_T::stereo(), SET_T::mono(), false },
        { SET_T::stereo(), SET_T::disabled(), false },
        { SET_T::mono(), SET_T::disabled(), false },
        { SET_T::create5point1(), SET_T::create5point1(), false },
        { SET_T::stereo(), SET_T::create5point1(), false },
        { SET_T::discreteChannels (2), SET_T::discreteChannels (2), false },
    };

    PLUGIN_PROCESSOR_T processor;

    for (const auto& c : cases)
    {
        const auto layout = layout_of (c.input, c.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.offered)
            << c.input.getDescription() << " -> " << c.output.getDescription();
        // A host that asks for a layout gets it exactly when it is offered, and keeps the one it
        // had otherwise.
        const auto before = processor.getBusesLayout();
        EXPECT_EQ (processor.setBusesLayout (layout), c.offered);
        EXPECT_TRUE (processor.getBusesLayout() == (c.offered ? layout : before));
    }
}

struct HOST_CASE_T
{
    LAYOUT_T layout;
    double rate;
};

void PrintTo (const HOST_CASE_T& c, std::ostream* out)
{
    *out << c.layout.name << " at " << c.rate;
}

class HOSTED_AUDIO_TEST : public ::testing::TestWithParam<HOST_CASE_T>
{
};

TEST_P (HOSTED_AUDIO_TEST, EveryBlockSizeComesOutSampleExactProcessedAndBypassed)
{
    const auto& [layout, rate] = GetParam();
    PLUGIN_PROCESSOR_T processor;
    ASSERT_TRUE (processor.setBusesLayout (layout_of (layout.input, layout.output)));
    const auto inputs = processor.getTotalNumInputChannels();
    const auto outputs = processor.getTotalNumOutputChannels();
    ASSERT_EQ (inputs, layout.input.size());
    ASSERT_EQ (outputs, layout.output.size());
    const auto channels = std::max (inputs, outputs);

    // Every size once, in an order that changes it at every call.
    std::vector<int> sizes (MAX_BLOCK);
    std::iota (sizes.begin(), sizes.end(), 1);
    std::shuffle (sizes.begin(), sizes.end(), std::mt19937 (static_cast<uint32_t> (rate)));

    // The host's buffers, made once: each call gets a buffer of its block's size over them.
    std::vector<std::vector<float>> memory ((size_t) channels, std::vector<float> (MAX_BLOCK));
    std::vector<float*> pointers;
    for (auto& channel : memory)
        pointers.push_back (channel.data());
    juce::MidiBuffer midi;

    for (const auto bypassed : { false, true })
    {
        SCOPED_TRACE (bypassed ? "bypassed" : "processed");
        processor.setRateAndBufferSizeDetails (rate, MAX_BLOCK);
        processor.prepareToPlay (rate, MAX_BLOCK);
        EXPECT_EQ (processor.getLatencySamples(), 0);
        EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);

        int64_t position = 0;
        int64_t wrong = 0;
        int first_wrong_block = -1;

        for (const auto size : sizes)
        {
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < size; ++i)
                    memory[(size_t) c][(size_t) i] = c < inputs ? signal_sample (c, position + i) : HOST_GARBAGE;

            juce::AudioBuffer<float> block (pointers.data(), channels, size);

            if (bypassed)
                processor.processBlockBypassed (block, midi);
            else
                processor.processBlock (block, midi);

            int64_t wrong_here = 0;
            for (int c = 0; c < outputs; ++c)
                for (int i = 0; i < size; ++i)
                    wrong_here += same_sample (memory[(size_t) c][(size_t) i], c < inputs ? signal_sample (c, position + i) : 0.0f) ? 0 : 1;

            if (wrong_here > 0 && first_wrong_block < 0)
                first_wrong_block = size;
            wrong += wrong_here;
            position += size;
        }

        EXPECT_EQ (position, (int64_t) MAX_BLOCK * (MAX_BLOCK + 1) / 2);
        EXPECT_EQ (wrong, 0) << "first in a block of " << first_wrong_block << " frames";
        processor.releaseResources();
    }
}

std::vector<HOST_CASE_T> every_layout_at_every_rate()
{
    std::vector<HOST_CASE_T> cases;
    for (const auto& layout : OFFERED_LAYOUTS)
        for (const auto rate : HOST_RATES)
            cases.push_back ({ layout, rate });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (LayoutsAndRates,
                          HOSTED_AUDIO_TEST,
                          ::testing::ValuesIn (every_layout_at_every_rate()),
                          [] (const auto& test_info) {
                              return std::string (test_info.param.layout.name) + "_" + std::to_string ((int) test_info.param.rate);
                          });
} // namespace sonvella
