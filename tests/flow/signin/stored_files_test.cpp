// The two files the program reads back from its application-data folder, the stored session and
// the Google sign-in states: something other than a small regular file in their place (a FIFO, a
// huge file, a folder) counts as no file, with one log line, and never holds the program up.
#include "backend/auth/auth_session.h"
#include "flow/signin/google_signin_states.h"
#include "support/log_capture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>

namespace sonvella
{
namespace
{
// Runs `read` on a thread of its own and waits a generous while for it. A read stuck on a FIFO is
// then freed by opening the FIFO's other end, so a failing test ends instead of hanging.
bool finishes (const std::function<void()>& read, const juce::File& file)
{
    auto running = std::async (std::launch::async, read);

    if (running.wait_for (std::chrono::seconds (10)) == std::future_status::ready)
        return true;

    const int writer = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
    running.wait();

    if (writer >= 0)
        ::close (writer);

    return false;
}
} // namespace

TEST (STORED_FILES, OnlySmallRegularFilesAreReadBack)
{
    const auto valid_until = juce::String (juce::Time::currentTimeMillis() + 60000);

    struct FILE_T
    {
        const char* name;
        std::function<juce::File()> path;
        // Valid content that starts a file grown far too large.
        std::function<juce::String()> valid_start;
        // Reads the file back; true when it found what a valid file holds.
        std::function<bool()> read_back;
        const char* ignored_line;
    };

    const FILE_T files[] = {
        { "session", [] { return session_file(); },
          [] { return juce::String (R"({"access_token":"tok","user_email":"a@b.co","user_role":"r","expires_at_iso":""})"); },
          [] {
              AUTH_SESSION_T session;
              load_session (session);
              return session.access_token == "tok";
          },
          "[auth] stored session is not a regular file of at most 65536 bytes; not read" },
        { "sign-in states", [] { return google_signin_states_file(); },
          [valid_until] { return valid_until + " s1\n"; },
          [] { return take_google_signin_state ("s1") == STATE_TAKEN; },
          "[oauth-cb] the sign-in states file is not a regular file of at most 65536 bytes; no state read from it" },
    };

    struct PLANT_T
    {
        const char* name;
        std::function<bool (const juce::File&, const juce::String&)> plant;
    };

    const PLANT_T plants[] = {
        { "a FIFO", [] (const juce::File& file, const juce::String&) { return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0; } },
        { "a 1 MB file", [] (const juce::File& file, const juce::String& valid) {
             return file.replaceWithText (valid + juce::String::repeatedString (" ", 1000000));
         } },
        { "a folder", [] (const juce::File& file, const juce::String&) { return file.createDirectory().wasOk(); } },
    };

    for (const auto& stored : files)
    {
        for (const auto& plant : plants)
        {
            SCOPED_TRACE (std::string (stored.name) + " file is " + plant.name);
            test::TEMP_HOME_T home;
            const auto file = stored.path();
            ASSERT_TRUE (plant.plant (file, stored.valid_start()));
            test::LOG_CAPTURE_T log;

            bool found = true;
            EXPECT_TRUE (finishes ([&] { found = stored.read_back(); }, file));
            EXPECT_FALSE (found);
            EXPECT_EQ (log.lines(), juce::StringArray (stored.ignored_line));
        }

        // The same content as a small regular file is read.
        test::TEMP_HOME_T home;
        ASSERT_TRUE (stored.path().replaceWithText (stored.valid_start()));
        EXPECT_TRUE (stored.read_back()) << stored.name;
    }
}
} // namespace sonvella
