#include "shell/standalone_startup.h"

#include "base/app_colours.h"
#include "base/files/home_folder.h"
#include "base/log/file_log.h"
#include "base/process_instances.h"
#include "base/threads/detached_thread.h"
#include "flow/signin/google_signin.h"
#include "platform/accessibility/screen_reader_bridge.h"
#include "platform/menus/main_menu_bar.h"
#include "platform/updates/updater_win.h"
#include "platform/url_scheme/url_scheme_interface.h"
#include "shell/initial_window_bounds.h"
#include "shell/window_size.h"

#include "platform/audio/standalone_holder.h"

namespace sonvella
{
namespace
{
// How long quitting waits for requests and the browser opener.
constexpr int SHUTDOWN_THREAD_WAIT_MS = 2000;
} // namespace

void run_standalone_startup (APP_CONTEXT_T& context)
{
    // From here on every line goes to the log file.
    if (file_logger_instance() == nullptr)
        start_file_log();

    // The wrapper keeps its audio settings in "~/.config/<name>.settings". Without a usable home
    // folder the program writes no file of its own, and the wrapper keeps none either: the
    // settings of this run are not stored.
    if (user_home_folder().getFullPathName().isEmpty())
        if (auto* holder = juce::StandalonePluginHolder::getInstance())
            holder->settings.reset();

    // The updater sets the update library up at once, so its line reaches the log file.
    if (updater_instance() == nullptr)
        updater_instance() = create_updater();

    get_main_menu_bar();

    // Screen readers hear of the windows and controls from here on; without a bus this only logs.
    start_screen_reader_bridge();

    if (url_scheme_handler_instance() == nullptr)
        url_scheme_handler_instance() = create_url_scheme_handler();

    // Runs at every processor construction: a link on the command line reaches each new context.
    // The callback runs before start returns, so the pointer is used only while the context lives.
    if (auto* handler = url_scheme_handler_instance().get())
        handler->start ([target = &context] (const juce::String& url) { handle_deep_link (target, url); });
}

void run_standalone_shutdown()
{
    release_main_menu_bar();
    stop_screen_reader_bridge();

    // A request or the browser opener still running would otherwise meet the framework's static
    // objects as the process destroys them. Requests end by their deadline, so the wait is
    // bounded instead: one that still runs then is left to end with the program.
    if (const auto still_running = wait_for_detached_threads (SHUTDOWN_THREAD_WAIT_MS); still_running > 0)
        log_line ("[shutdown] " + juce::String (still_running) + " background thread(s) still running after "
                  + juce::String (SHUTDOWN_THREAD_WAIT_MS) + " ms are left to end with the program");
}

void configure_host_window (juce::Component& editor)
{
    if (auto* window = editor.findParentComponentOfClass<juce::DocumentWindow>())
    {
        // The first time only: from here on the window uses the native title bar. The first size
        // is the editor's below the menu bar, on the screen the window opens on (the wrapper
        // centres the window on the main display, and sizes it by its content, the editor).
        if (! window->isUsingNativeTitleBar())
        {
            window->setUsingNativeTitleBar (true);
            window->setResizable (true, true);
            window->setResizeLimits (WINDOW_MIN_WIDTH, WINDOW_MIN_HEIGHT, WINDOW_MAX_WIDTH, WINDOW_MAX_HEIGHT);
            auto& desktop = juce::Desktop::getInstance();

            if (const auto* display = desktop.getDisplays().getPrimaryDisplay())
            {
                // A desktop can ask for a scale at which even the smallest window is larger than the
                // screen: the program is then drawn at the largest scale that fits.
                const auto physical_area = (display->userArea.toDouble() * display->scale).toNearestInt();
                if (const auto fitting = fitting_window_scale (display->scale, physical_area); fitting < display->scale)
                {
                    log_line ("[window] the desktop's scale " + juce::String (display->scale, 2)
                              + " would make the window larger than the screen; drawing at " + juce::String (fitting, 2));
                    desktop.setGlobalScaleFactor ((float) (desktop.getGlobalScaleFactor() * fitting / display->scale));
                    display = desktop.getDisplays().getPrimaryDisplay();
                }

                const auto bounds = initial_window_bounds (display->userArea);
                editor.setSize (bounds.getWidth(), bounds.getHeight() - MENU_BAR_HEIGHT);
                window->setBounds (bounds);
            }
        }

        window->setBackgroundColour (APP_BACKGROUND_COLOUR);
        window->setMenuBar (get_main_menu_bar(), MENU_BAR_HEIGHT);
    }

    // The wrapper mutes the input by default to avoid feedback; the program passes it through.
    if (auto* holder = juce::StandalonePluginHolder::getInstance())
        if (static_cast<bool> (holder->shouldMuteInput.getValue()))
            holder->shouldMuteInput = false;
}
} // namespace sonvella
