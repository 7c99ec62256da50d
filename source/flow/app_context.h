// The application state shared by the processor, the editor, the main view, the view state
// machine and the sign-in flows. Owned by value by the processor; everyone else keeps a pointer.
#pragma once

#include "backend/auth/auth_api.h"
#include "base/app_constants.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace sonvella
{
inline constexpr int GOOGLE_POLL_DELAY_MS = 1500;

// How a context reaches the backend: the program's own API_BASE_URL and poll pace. Tests give a
// context their own server's address and a short pace.
struct BACKEND_LINK_T
{
    AUTH_API_T api { API_BASE_URL };
    int google_poll_delay_ms = GOOGLE_POLL_DELAY_MS;
};

class APP_CONTEXT_T
{
public:
    explicit APP_CONTEXT_T (BACKEND_LINK_T backend_link = {});

    // Where the sign-in flows and the session check send their requests.
    const BACKEND_LINK_T backend;

    // The audio callback: input channels pass through, output channels without an input are cleared.
    void process_block (juce::AudioBuffer<float>& buffer,
                        juce::MidiBuffer& midi,
                        int num_input_channels,
                        int num_output_channels) noexcept;

    // The view state (a VIEW_STATE_E value); read by the main view's timer.
    std::atomic<int32_t> current_state { 0 };
    // Tells its listeners, on the message thread, that set_current_state changed current_state.
    juce::ChangeBroadcaster current_state_changes;

    // Stores a new view state; when it differs from the one before, current_state_changes tells its
    // listeners at the message loop's next turn. Callable from any thread.
    void set_current_state (int32_t state);
    // Tempo in hundredths of a beat per minute.
    int32_t tempo_x100 = 12000;
    int32_t time_signature_numerator = 4;
    int32_t time_signature_denominator = 4;
    std::atomic<bool> agreed_to_privacy { false };
    std::atomic<bool> agreed_to_terms { false };
    std::atomic<bool> signed_in { false };

    // Guarded by `lock`, held only for the time of a copy in or out.
    juce::String user_email;
    juce::String user_role;
    juce::String challenge_token;
    // Latest text of each text input, keyed by its control name (UTF-8).
    std::unordered_map<std::string, juce::String> text_inputs;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (APP_CONTEXT_T)

private:
    // Lets a request's reply find out whether the context still exists (base/threads/while_alive.h).
    JUCE_DECLARE_WEAK_REFERENCEABLE (APP_CONTEXT_T)
};
} // namespace sonvella
