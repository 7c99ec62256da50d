/*
 * Tests the file-backed store of sign-in states: remember_google_signin_state adds a state and
 * take_google_signin_state honours it at most once, matching it exactly. Each record is one line,
 * "<expiry in milliseconds> <state>", in google_signin_states_file(). The tests check that a take
 * consumes only its own record, that states with blanks or nothing in them are never kept, and
 * that the file is owner-only. They also check that expired, damaged or oversized records honour
 * nothing, and that once 32 are held a new one pushes out the oldest.
 */
#include "flow/google_signin_states.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace sonvella
{
TEST (GOOGLE_SIGNIN_STATES, AStateStartedHereIsHonouredOnceAndOthersNever)
{
    // Held for the whole test, so every call below works against the same temporary home.
    test::TEMP_HOME_T home;

    // Nothing has been remembered yet, so there is nothing to honour.
    EXPECT_FALSE (take_google_signin_state ("s1"));

    remember_google_signin_state ("s1");
    remember_google_signin_state ("s2");
    // Matching is exact: "S1" differs from the kept "s1" only in case and is refused, and "s3" was
    // never remembered.
    EXPECT_FALSE (take_google_signin_state ("S1"));
    EXPECT_FALSE (take_google_signin_state ("s3"));
    EXPECT_TRUE (take_google_signin_state ("s1"));
    EXPECT_FALSE (take_google_signin_state ("s1"));
    // s2 is still honoured after s1 was taken, so a take removes only its own record.
    EXPECT_TRUE (take_google_signin_state ("s2"));

    // States that could not be written back as one line are never noted.
    for (const auto* odd : { "", "a b", "a\nb", "a\tb" })
    {
        remember_google_signin_state (odd);
        EXPECT_FALSE (take_google_signin_state (odd)) << odd;
    }

    // Only its user may read the file.
    struct stat info {};
    ASSERT_EQ (::stat (google_signin_states_file().getFullPathName().toRawUTF8(), &info), 0);
    // The mask keeps just the permission bits; 0600 is read and write for the owner and nothing
    // for group or others.
    EXPECT_EQ (info.st_mode & 0777, 0600);
}

TEST (GOOGLE_SIGNIN_STATES, ExpiredDamagedOrOversizedRecordsHonourNothing)
{
    test::TEMP_HOME_T home;
    const auto now = juce::Time::currentTimeMillis();
    const auto file = google_signin_states_file();

    // The first record expired a millisecond ago, the second has no number, the third is blank,
    // and the last has a time but no state.
    file.replaceWithText (juce::String (now - 1) + " expired\n"
                          + "not-a-number broken\n"
                          + "\n"
                          + juce::String (now + 60000) + " fine\n"
                          + juce::String (now + 60000) + "\n");
    EXPECT_FALSE (take_google_signin_state ("expired"));
    EXPECT_FALSE (take_google_signin_state ("broken"));
    // "fine" is still honoured after the lines above it, so a bad line costs only itself.
    EXPECT_TRUE (take_google_signin_state ("fine"));

    // A file grown beyond any real use is not read at all.
    file.replaceWithText (juce::String (now + 60000) + " big\n" + juce::String::repeatedString ("x", 70000));
    // At about 70,000 bytes even the valid first record is ignored.
    EXPECT_FALSE (take_google_signin_state ("big"));
}

TEST (GOOGLE_SIGNIN_STATES, TheOldestGoFirstWhenManyAreStarted)
{
    test::TEMP_HOME_T home;
    const auto now = juce::Time::currentTimeMillis();
    juce::String full;

    // As many sign-ins as are kept, s0 the oldest.
    for (int i = 0; i < 32; ++i)
        full << juce::String (now + 60000 + i) << " s" << i << "\n";

    // Expiries run a minute ahead, rising by one millisecond per record, so s0 is first in the
    // file and has the earliest expiry.
    google_signin_states_file().replaceWithText (full);
    remember_google_signin_state ("newest");

    // One more than the 32 pushes out s0 alone: s1, s31 and the new state are all still honoured.
    EXPECT_FALSE (take_google_signin_state ("s0"));
    EXPECT_TRUE (take_google_signin_state ("s1"));
    EXPECT_TRUE (take_google_signin_state ("s31"));
    EXPECT_TRUE (take_google_signin_state ("newest"));
}
} // namespace sonvella
