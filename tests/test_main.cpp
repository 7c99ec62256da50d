// One JUCE GUI initialiser for the whole test run; tests never create a message manager of their own.
#include "base/threads/detached_thread.h"
#include "base/threads/message_thread_post.h"
#include "support/child_test_run.h"
#include "support/temp_home.h"
#include "support/x_errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class JUCE_ENVIRONMENT_T : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // No test reads or writes the real user's settings, log or stored session, nor the
        // desktop's keyring: a test that needs a session bus starts one of its own.
        home = std::make_unique<sonvella::test::TEMP_HOME_T>();
        ::unsetenv ("DBUS_SESSION_BUS_ADDRESS");
        ::unsetenv ("XDG_RUNTIME_DIR");
        // Tests put real windows on a bare X server, as the stand-alone program does.
        sonvella::test::ignore_x_errors();
        juce_init = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        // As every application context does: threads hand results to the message thread. A test
        // that shows who opens it runs in a process of its own that leaves it closed.
        if (std::getenv (sonvella::test::POSTING_LEFT_CLOSED) == nullptr)
            sonvella::open_message_thread_posting();
    }

    void TearDown() override
    {
        // Requests a test left running end (their servers are gone) before the framework goes.
        sonvella::wait_for_detached_threads (60000);
        juce_init.reset();
        home.reset();
    }

private:
    std::unique_ptr<sonvella::test::TEMP_HOME_T> home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_init;
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JUCE_ENVIRONMENT_T());
    return RUN_ALL_TESTS();
}
