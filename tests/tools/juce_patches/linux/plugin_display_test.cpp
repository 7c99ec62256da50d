// A plug-in connects to a display only when its host asks for an editor, and then only to the one
// the environment names: none when DISPLAY is unset, and a display named without a host through
// its local socket alone, never TCP on this machine. The framework opens its display once per
// process, so each case runs in a process of its own; this test program, like a plug-in, is no
// JUCE application.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/child_test_run.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_audio_plugin_client/detail/juce_LinuxMessageThread.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace sonvella::test
{
namespace
{
// Set in a child run: the case it runs.
constexpr const char* DISPLAY_CASE = "SONVELLA_TEST_PLUGIN_DISPLAY_CASE";

// A TCP listener on an ephemeral loopback port that closes every connection it is offered, counting
// them; as a display number, the port is display `port - 6000` over TCP.
class CONNECTION_COUNTER_T
{
public:
    CONNECTION_COUNTER_T()
    {
        if (! listener.createListener (0, "127.0.0.1"))
            return;

        watcher = std::thread ([this] {
            while (! stopping)
                if (listener.waitUntilReady (true, 50) == 1)
                    if (std::unique_ptr<juce::StreamingSocket> connection { listener.waitForNextConnection() })
                        ++connections;
        });
    }

    ~CONNECTION_COUNTER_T()
    {
        stopping = true;
        if (watcher.joinable())
            watcher.join();
    }

    int port() const { return listener.getBoundPort(); }
    int count() const { return connections; }

private:
    juce::StreamingSocket listener;
    std::atomic<bool> stopping { false };
    std::atomic<int> connections { 0 };
    std::thread watcher;
};

bool has_named_display()
{
    const auto* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != '\0';
}
} // namespace

TEST (PLUGIN_DISPLAY, the_plug_in_message_thread_opens_no_display_and_an_editor_request_opens_it)
{
    if (! has_named_display())
        GTEST_SKIP() << "no X display";

    const auto* row = child_run_value (DISPLAY_CASE);
    if (row == nullptr)
        return expect_child_runs_pass (DISPLAY_CASE, { "message thread" });

    ASSERT_FALSE (juce::JUCEApplicationBase::isStandaloneApp());
    {
        const juce::SharedResourcePointer<juce::detail::MessageThread> message_thread;
        EXPECT_EQ (juce::XWindowSystem::getInstanceWithoutCreating(), nullptr);

        EXPECT_TRUE (juce::detail::isDisplayAvailableForEditor());
    }
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

TEST (PLUGIN_DISPLAY, an_editor_request_opens_only_the_display_the_environment_names)
{
    if (! has_named_display())
        GTEST_SKIP() << "no X display";

    const auto* row = child_run_value (DISPLAY_CASE);
    if (row == nullptr)
        return expect_child_runs_pass (DISPLAY_CASE, { "unset", "local without its socket", "named" });

    ASSERT_FALSE (juce::JUCEApplicationBase::isStandaloneApp());
    const juce::String name (row);

    if (name == "unset")
    {
        ::unsetenv ("DISPLAY");
        EXPECT_FALSE (juce::detail::isDisplayAvailableForEditor());
    }
    else if (name == "local without its socket")
    {
        CONNECTION_COUNTER_T tcp_display;
        ASSERT_GT (tcp_display.port(), 6000);
        const auto number = tcp_display.port() - 6000;
        ASSERT_FALSE (juce::File ("/tmp/.X11-unix/X" + juce::String (number)).exists());

        ::setenv ("DISPLAY", (":" + juce::String (number)).toRawUTF8(), 1);
        EXPECT_FALSE (juce::detail::isDisplayAvailableForEditor());
        EXPECT_EQ (tcp_display.count(), 0) << "the display's TCP port on this machine was dialled";
    }
    else
    {
        // The tests' own display, as named.
        EXPECT_TRUE (juce::detail::isDisplayAvailableForEditor());
    }
}
} // namespace sonvella::test
