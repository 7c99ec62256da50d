/*
 * Tests the plug-in processor as hosts and wrappers see it. Each offered input layout runs one
 * noise block, and its outputs are checked channel by channel. The processor's reported plug-in
 * properties, its empty saved state and the app context's starting values are also checked. Last,
 * a token check against a local server is followed until its reply reaches the message thread.
 * That test runs itself again in child processes, one per way of making the processor, so posting
 * to the message thread starts closed in each.
 */
#include "shell/plugin_processor.h"

#include "base/threads/message_thread_post.h"
#include "support/child_test_run.h"
#include "support/loopback_server.h"
#include "support/message_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace sonvella
{
namespace
{
// The fixed seed 42 gives the same noise in [-1, 1) on every run, so a failure repeats exactly.
juce::AudioBuffer<float> make_noise_block (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    // A fresh generator per call means two blocks of the same shape hold identical samples.
    juce::Random random (42);

    for (int c = 0; c < channels; ++c)
        for (int s = 0; s < samples; ++s)
            buffer.setSample (c, s, random.nextFloat() * 2.0f - 1.0f);

    return buffer;
}

// Exact float equality over a's length: a pass-through must not change a single bit. b must hold
// at least as many samples as a.
bool channels_equal (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    return std::equal (a.getReadPointer (channel), a.getReadPointer (channel) + a.getNumSamples(),
                       b.getReadPointer (channel));
}

// Silent means the peak magnitude over the whole channel is zero, so even a tiny leftover value
// fails.
bool channel_is_silent (const juce::AudioBuffer<float>& buffer, int channel)
{
    return buffer.getMagnitude (channel, 0, buffer.getNumSamples()) <= 0.0f;
}
} // namespace

struct LAYOUT_CASE_T
{
    const char* name;
    juce::AudioChannelSet input;
    // The total input count the processor reports once its input bus takes this set.
    int expected_inputs;
    std::vector<bool> channel_kept; // per output channel: carries the input unchanged, else cleared
};

void PrintTo (const LAYOUT_CASE_T& layout, std::ostream* out)
{
    *out << layout.name;
}

class PROCESSOR_LAYOUT_TEST : public ::testing::TestWithParam<LAYOUT_CASE_T>
{
};

TEST_P (PROCESSOR_LAYOUT_TEST, InputPassesThroughAndSurplusOutputsAreCleared)
{
    const auto& layout = GetParam();
    PLUGIN_PROCESSOR_T processor;
    // Only the input bus changes; the output bus keeps its default of two channels, which the next
    // checks confirm.
    ASSERT_TRUE (processor.setChannelLayoutOfBus (true, 0, layout.input));
    ASSERT_EQ (processor.getTotalNumInputChannels(), layout.expected_inputs);
    ASSERT_EQ (processor.getTotalNumOutputChannels(), 2);

    processor.prepareToPlay (48000.0, 256);
    // The block always has two channels, the output count. With a mono or disabled input, the
    // channels beyond the input hold noise as a host's leftovers and must come out cleared.
    const auto original = make_noise_block (2, 256);
    // The block is a copy, so the original stays untouched to compare against.
    auto block = original;
    juce::MidiBuffer midi;
    // A note-on at sample 10 checks that MIDI passes through: afterwards exactly one event
    // remains, and it is still a note-on.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 10);
    processor.processBlock (block, midi);

    for (int channel = 0; channel < 2; ++channel)
    {
        if (layout.channel_kept[(size_t) channel])
            EXPECT_TRUE (channels_equal (block, original, channel)) << "channel " << channel;
        else
            EXPECT_TRUE (channel_is_silent (block, channel)) << "channel " << channel;
    }

    ASSERT_EQ (midi.getNumEvents(), 1);
    EXPECT_TRUE ((*midi.begin()).getMessage().isNoteOn());
}

INSTANTIATE_TEST_SUITE_P (
    Layouts,
    PROCESSOR_LAYOUT_TEST,
    ::testing::Values (LAYOUT_CASE_T { "stereo_in", juce::AudioChannelSet::stereo(), 2, { true, true } },
                       LAYOUT_CASE_T { "mono_in", juce::AudioChannelSet::mono(), 1, { true, false } },
                       LAYOUT_CASE_T { "no_input", juce::AudioChannelSet::disabled(), 0, { false, false } }),
    [] (const auto& test_info) { return std::string (test_info.param.name); });

TEST (PROCESSOR, AnswersAsAPassThroughMidiPlugin)
{
    PLUGIN_PROCESSOR_T processor;
    EXPECT_EQ (processor.getName(), "Sonvella");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
}

TEST (PROCESSOR, KeepsNoStateAndIgnoresRestoredState)
{
    PLUGIN_PROCESSOR_T processor;
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    EXPECT_EQ (state.getSize(), 0u);

    // JSON that would set current_state to 3 if it were read. Afterwards the state is still 0 and
    // the saved state is still empty.
    const char junk[] = "{\"current_state\": 3}";
    processor.setStateInformation (junk, (int) sizeof (junk));
    EXPECT_EQ (processor.context.current_state.load(), 0);
    processor.getStateInformation (state);
    EXPECT_EQ (state.getSize(), 0u);
}

TEST (APP_CONTEXT, StartsWithItsInitialValues)
{
    APP_CONTEXT_T context;
    EXPECT_EQ (context.current_state.load(), 0);
    EXPECT_EQ (context.tempo_x100, 12000);
    EXPECT_EQ (context.time_signature_numerator, 4);
    EXPECT_EQ (context.time_signature_denominator, 4);
    EXPECT_FALSE (context.agreed_to_privacy.load());
    EXPECT_FALSE (context.agreed_to_terms.load());
    EXPECT_FALSE (context.signed_in.load());
    EXPECT_TRUE (context.text_inputs.empty());
    // At least 8 buckets while empty shows room was reserved before any insert.
    EXPECT_GE (context.text_inputs.bucket_count(), 8u);
}

TEST (APP_CONTEXT, RepliesReachTheMessageThreadInEveryWrapper)
{
    // Each case in a fresh process where nothing has opened posting to the message thread yet:
    // the processor is made the way a host other than the stand-alone wrapper makes it, on the
    // message thread or on a thread of its own.
    const auto* made_on = test::child_run_value (test::POSTING_LEFT_CLOSED);

    // In the parent process there is no child value, so the test only launches one child run per
    // value and expects each to pass.
    if (made_on == nullptr)
        return test::expect_child_runs_pass (test::POSTING_LEFT_CLOSED, { "message thread", "another thread" });

    // Posting an empty task must fail here. So when the reply later reaches the message thread,
    // making the processor must have opened posting.
    ASSERT_FALSE (post_to_message_thread ([] {})) << "posting was open before any context was made";

    // The loopback server answers every request with 200 and an empty JSON object, so the token
    // check succeeds.
    test::LOOPBACK_SERVER_T server ([] (const test::RECEIVED_REQUEST_T&) { return test::REPLY_T { 200, "application/json", "{}" }; });
    const BACKEND_LINK_T link { AUTH_API_T { server.base_url() }, 5 };
    std::unique_ptr<PLUGIN_PROCESSOR_T> processor;

    if (juce::String (made_on) == "message thread")
        processor = std::make_unique<PLUGIN_PROCESSOR_T> (link);
    else
        std::thread ([&processor, &link] { processor = std::make_unique<PLUGIN_PROCESSOR_T> (link); }).join();

    // An undefined wrapper type shows the processor was made as a host other than the stand-alone
    // wrapper would make it.
    ASSERT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_Undefined);

    // The token check a resumed session makes as the view opens: its reply reaches the message thread.
    auto arrived = std::make_shared<std::atomic<bool>> (false);
    processor->context.backend.api.verify_token ("tok", [arrived] (const AUTH_RESULT_T& result) {
        EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
        EXPECT_TRUE (result.ok);
        *arrived = true;
    });

    // Runs the message loop until the callback sets the flag. The server must also have received
    // the token request.
    EXPECT_TRUE (test::run_until ([&arrived] { return arrived->load(); }));
    EXPECT_TRUE (server.wait_for_requests (1));
}
} // namespace sonvella
