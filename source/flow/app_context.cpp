#include "flow/app_context.h"

#include "base/threads/message_thread_post.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace sonvella
{
APP_CONTEXT_T::APP_CONTEXT_T (BACKEND_LINK_T backend_link)
    : backend (std::move (backend_link))
{
    text_inputs.max_load_factor (1.0f);
    text_inputs.rehash (8);

    // Replies of backend requests and update checks reach the view only through the message
    // thread: whichever wrapper makes a context (the stand-alone one or any plug-in host), posting
    // to it is open from here on.
    open_message_thread_posting();
}

void APP_CONTEXT_T::set_current_state (int32_t state)
{
    if (current_state.exchange (state) != state)
        current_state_changes.sendChangeMessage();
}

void APP_CONTEXT_T::process_block (juce::AudioBuffer<float>& buffer,
                                   juce::MidiBuffer&,
                                   int num_input_channels,
                                   int num_output_channels) noexcept
{
    const auto last_channel = juce::jmin (num_output_channels, buffer.getNumChannels());

    for (auto channel = juce::jmax (0, num_input_channels); channel < last_channel; ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}
} // namespace sonvella
