#include "shell/standalone_startup.h"

#include "shell/app_colours.h"
#include "shell/file_log.h"

#include "shell/standalone_holder.h"

namespace sonvella
{
void run_standalone_startup (APP_CONTEXT_T&)
{
    start_file_log();
}

void run_standalone_shutdown()
{
}

void configure_host_window (juce::Component& editor)
{
    if (auto* window = editor.findParentComponentOfClass<juce::DocumentWindow>())
    {
        // The first time only: from here on the window uses the native title bar.
        if (! window->isUsingNativeTitleBar())
        {
            window->setUsingNativeTitleBar (true);
            window->setResizable (true, true);
            window->setResizeLimits (WINDOW_MIN_WIDTH, WINDOW_MIN_HEIGHT, WINDOW_MAX_WIDTH, WINDOW_MAX_HEIGHT);
            window->centreWithSize (WINDOW_INITIAL_WIDTH, WINDOW_INITIAL_HEIGHT);
        }

        window->setBackgroundColour (APP_BACKGROUND_COLOUR);
    }

    // The wrapper mutes the input by default to avoid feedback; the program passes it through.
    if (auto* holder = juce::StandalonePluginHolder::getInstance())
        if (static_cast<bool> (holder->shouldMuteInput.getValue()))
            holder->shouldMuteInput = false;
}
} // namespace sonvella
