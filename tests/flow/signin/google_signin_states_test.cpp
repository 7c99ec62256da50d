#include "flow/signin/google_signin_states.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace sonvella
{
TEST (GOOGLE_SIGNIN_STATES, AStateStartedHereIsHonouredOnceAndOthersNever)
{
    test::TEMP_HOME_T home;

    EXPECT_EQ (take_google_signin_state ("s1"), STATE_UNKNOWN);

    remember_google_signin_state ("s1");
    remember_google_signin_state ("s2");
    EXPECT_EQ (take_google_signin_state ("S1"), STATE_UNKNOWN);
    EXPECT_EQ (take_google_signin_state ("s3"), STATE_UNKNOWN);
    EXPECT_EQ (take_google_signin_state ("s1"), STATE_TAKEN);
    EXPECT_EQ (take_google_signin_state ("s1"), STATE_UNKNOWN);
    EXPECT_EQ (take_google_signin_state ("s2"), STATE_TAKEN);

    // States that could not be written back as one line are never noted.
    for (const auto* odd : { "", "a b", "a\nb", "a\tb" })
    {
        remember_google_signin_state (odd);
        EXPECT_EQ (take_google_signin_state (odd), STATE_UNKNOWN) << odd;
    }

    // Only its user may read the file.
    struct stat info
    {
    };
    ASSERT_EQ (::stat (google_signin_states_file().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600);
}

TEST (GOOGLE_SIGNIN_STATES, ExpiredDamagedOrOversizedRecordsHonourNothing)
{
    test::TEMP_HOME_T home;
    const auto now = juce::Time::currentTimeMillis();
    const auto file = google_signin_states_file();

    file.replaceWithText (juce::String (now - 1) + " expired\n"
                          + "not-a-number broken\n"
                          + "\n"
                          + juce::String (now + 60000) + " fine\n"
                          + juce::String (now + 60000) + "\n");
    EXPECT_EQ (take_google_signin_state ("expired"), STATE_UNKNOWN);
    EXPECT_EQ (take_google_signin_state ("broken"), STATE_UNKNOWN);
    EXPECT_EQ (take_google_signin_state ("fine"), STATE_TAKEN);

    // A file grown beyond any real use is not read at all.
    file.replaceWithText (juce::String (now + 60000) + " big\n" + juce::String::repeatedString ("x", 70000));
    EXPECT_EQ (take_google_signin_state ("big"), STATES_FILE_UNREADABLE);
}

namespace
{
// Runs `work` in `count` child processes at once (each starts when all exist) and returns their
// exit codes. The system starts one process of the program per link, so races between them are
// real ones.
std::vector<int> race_in_processes (int count, const std::function<int (int)>& work)
{
    int start[2];
    EXPECT_EQ (::pipe (start), 0);
    std::vector<pid_t> children;

    for (int i = 0; i < count; ++i)
    {
        const auto child = ::fork();

        if (child == 0)
        {
            ::close (start[1]);
            char ignored;
            // Returns when the parent closes its end: every child at the same moment.
            [[maybe_unused]] const auto got = ::read (start[0], &ignored, 1);
            ::_exit (work (i));
        }

        children.push_back (child);
    }

    ::close (start[0]);
    ::close (start[1]);
    std::vector<int> codes;

    for (const auto child : children)
    {
        int status = 0;
        ::waitpid (child, &status, 0);
        codes.push_back (WIFEXITED (status) ? WEXITSTATUS (status) : -1);
    }

    return codes;
}
} // namespace

TEST (GOOGLE_SIGNIN_STATES, ProcessesRacingForTheFileNeitherShareALinkNorLoseAState)
{
    test::TEMP_HOME_T home;
    constexpr int processes = 8;

    // The same link opened in several processes: one of them exchanges it.
    remember_google_signin_state ("shared");
    const auto taken = race_in_processes (processes, [] (int) { return take_google_signin_state ("shared") == STATE_TAKEN ? 1 : 0; });
    EXPECT_EQ (std::count (taken.begin(), taken.end(), 1), 1);
    EXPECT_EQ (std::count (taken.begin(), taken.end(), 0), processes - 1);

    // Sign-ins started in several processes at once: every state is kept.
    const auto noted = race_in_processes (processes, [] (int i) {
        remember_google_signin_state ("s" + juce::String (i));
        return 0;
    });
    EXPECT_EQ (std::count (noted.begin(), noted.end(), 0), processes);

    for (int i = 0; i < processes; ++i)
        EXPECT_EQ (take_google_signin_state ("s" + juce::String (i)), STATE_TAKEN) << i;
}

TEST (GOOGLE_SIGNIN_STATES, TheOldestGoFirstWhenManyAreStarted)
{
    test::TEMP_HOME_T home;
    const auto now = juce::Time::currentTimeMillis();
    juce::String full;

    // As many sign-ins as are kept, s0 the oldest.
    for (int i = 0; i < 32; ++i)
        full << juce::String (now + 60000 + i) << " s" << i << "\n";

    google_signin_states_file().replaceWithText (full);
    remember_google_signin_state ("newest");

    EXPECT_EQ (take_google_signin_state ("s0"), STATE_UNKNOWN);
    EXPECT_EQ (take_google_signin_state ("s1"), STATE_TAKEN);
    EXPECT_EQ (take_google_signin_state ("s31"), STATE_TAKEN);
    EXPECT_EQ (take_google_signin_state ("newest"), STATE_TAKEN);
}
} // namespace sonvella
