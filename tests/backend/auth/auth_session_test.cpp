#include "backend/auth/auth_session.h"
#include "base/files/process_lock.h"
#include "support/child_test_run.h"
#include "support/juce_printers.h"
#include "support/log_capture.h"
#include "support/scoped_variable.h"
#include "support/stored_elsewhere.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

namespace sonvella
{
namespace
{
constexpr juce::int64 HOUR_MS = 3600 * 1000;

juce::File session_folder (const test::TEMP_HOME_T& home)
{
    return home.config_folder().getChildFile ("Sonvella");
}

void write_session_file (const test::TEMP_HOME_T& home, const juce::String& text)
{
    session_folder (home).createDirectory();
    ASSERT_TRUE (session_folder (home).getChildFile ("sonvella_mac_app_auth.json").replaceWithText (text, false, false, nullptr));
}

AUTH_SESSION_T loaded_session()
{
    AUTH_SESSION_T session;
    session.access_token = "stale";
    load_session (session);
    return session;
}

juce::String iso (juce::int64 ms)
{
    return juce::Time (ms).toISO8601 (true);
}

mode_t file_mode (const juce::File& file)
{
    struct stat info
    {
    };
    EXPECT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0) << file.getFullPathName();
    return info.st_mode & 07777;
}
} // namespace

TEST (AUTH_SESSION, LoadsWhatTheFileHoldsAndJudgesItsValidity)
{
    const auto now = juce::Time::currentTimeMillis();
    const auto past = now - HOUR_MS;
    const auto future = now + 24 * HOUR_MS;

    struct CASE_T
    {
        juce::String file;
        const char* token;
        const char* email;
        const char* role;
        juce::int64 expires_at;
        bool valid;
    };
    const CASE_T cases[] = {
        // No expiry member, an empty one or one that is no ISO 8601 text: no expiry.
        { R"({"access_token":"t1","user_email":"ann@example.com","user_role":"beta"})", "t1", "ann@example.com", "beta", 0, true },
        { R"({"access_token":"t2","user_email":"b@c.d","user_role":"","expires_at_iso":""})", "t2", "b@c.d", "", 0, true },
        { R"({"access_token":"t3","expires_at_iso":"tomorrow"})", "t3", "", "", 0, true },
        // Expiry with and without the local offset; the past one is not valid.
        { R"({"access_token":"t4","user_email":"e","user_role":"r","expires_at_iso":")" + iso (past) + "\"}", "t4", "e", "r", past, false },
        { R"({"access_token":"t5","expires_at_iso":")" + iso (future) + "\"}", "t5", "", "", future, true },
        { R"({"access_token":"t6","expires_at_iso":"2001-02-03T04:05:06.789Z"})", "t6", "", "", 981173106789, false },
        // Any spacing, other members ignored.
        { "{\r\n  \"extra\": [1, {\"a\": 2}],\n  \"access_token\" : \"t7\" ,\n  \"user_email\":\"x@y.z\"\n}", "t7", "x@y.z", "", 0, true },
        // No token: never valid.
        { R"({"user_email":"e@f.g","expires_at_iso":")" + iso (future) + "\"}", "", "e@f.g", "", future, false },
        // Not a session: empty.
        { "[\"access_token\",\"t\"]", "", "", "", 0, false },
        { R"({"access_token":"t")", "", "", "", 0, false },
        { "", "", "", "", 0, false },
        { "\"a string\"", "", "", "", 0, false },
        // Nesting beyond the reader's bound, and far beyond it, reads as no session without
        // parsing (a recursive parse of 100,000 levels would overflow the stack).
        { R"({"access_token":"t","x":)" + juce::String::repeatedString ("[", 513) + juce::String::repeatedString ("]", 513) + "}", "", "", "", 0, false },
        { R"({"access_token":"t","x":)" + juce::String::repeatedString ("[", 100000), "", "", "", 0, false },
    };

    for (const auto& c : cases)
    {
        test::TEMP_HOME_T home;
        write_session_file (home, c.file);
        const auto session = loaded_session();
        const auto what = c.file.substring (0, 120);

        EXPECT_EQ (session.access_token, c.token) << what;
        EXPECT_EQ (session.user_email, c.email) << what;
        EXPECT_EQ (session.user_role, c.role) << what;
        EXPECT_EQ (session.expires_at, c.expires_at) << what;
        EXPECT_EQ (session_is_valid (session), c.valid) << what;
        // Loading never changes the file, not even an expired or unreadable one.
        EXPECT_EQ (session_file().loadFileAsString(), c.file) << what;
    }

    // Just as deep as the bound still reads.
    test::TEMP_HOME_T home;
    write_session_file (home, R"({"access_token":"deep","x":)" + juce::String::repeatedString ("[", 511) + juce::String::repeatedString ("]", 511) + "}");
    EXPECT_EQ (loaded_session().access_token, "deep");
}

TEST (AUTH_SESSION, WithoutAFileTheSessionIsEmptyAndTheFolderIsMadeOnlyToStoreOne)
{
    test::TEMP_HOME_T home;
    const auto session = loaded_session();

    EXPECT_TRUE (session.access_token.isEmpty());
    EXPECT_EQ (session.expires_at, 0);
    EXPECT_FALSE (session_is_valid (session));
    // Looking for a session leaves nothing behind (a plug-in in a host has made no folder yet).
    EXPECT_FALSE (session_folder (home).exists());
    clear_session (auth_session(), "tok");
    EXPECT_FALSE (session_folder (home).exists());
    EXPECT_EQ (existing_session_file(), session_folder (home).getChildFile ("sonvella_mac_app_auth.json"));

    EXPECT_EQ (session_file(), session_folder (home).getChildFile ("sonvella_mac_app_auth.json"));
    EXPECT_TRUE (session_folder (home).isDirectory());
}

TEST (AUTH_SESSION, SaveWritesAllFourMembersInOrderOnOneLine)
{
    test::TEMP_HOME_T home;
    const auto expires_at = juce::Time::currentTimeMillis() + 24 * HOUR_MS + 123;

    struct CASE_T
    {
        const char* token;
        const char* email;
        const char* role;
        juce::int64 expires_at;
    };
    for (const auto& c : { CASE_T { "tok", "ann@example.com", "beta", expires_at },
                           CASE_T { "tok\"2", "", "", 0 },
                           CASE_T { "t", "\xc3\xa5sa@example.com", "admin", 981173106789 } })
    {
        AUTH_SESSION_T session;
        save_session (session, c.token, juce::String::fromUTF8 (c.email), c.role, c.expires_at);

        EXPECT_EQ (session.access_token, c.token);
        EXPECT_EQ (session.expires_at, c.expires_at);

        juce::MemoryBlock bytes;
        ASSERT_TRUE (session_file().loadFileAsData (bytes));
        const auto text = bytes.toString();
        // The JSON writer's own one-line spacing.
        const auto expected = juce::String ("{\"access_token\": ") + juce::JSON::toString (c.token)
            + ", \"user_email\": " + juce::JSON::toString (juce::String::fromUTF8 (c.email))
            + ", \"user_role\": " + juce::JSON::toString (c.role)
            + ", \"expires_at_iso\": \"" + iso (c.expires_at) + "\"}";
        EXPECT_EQ (text, expected);
        EXPECT_FALSE (text.containsAnyOf ("\r\n"));
        // UTF-8 without a byte-order mark.
        EXPECT_NE ((unsigned char) bytes[0], 0xef);

        // What was written reads back the same.
        const auto reread = loaded_session();
        EXPECT_EQ (reread.access_token, session.access_token);
        EXPECT_EQ (reread.user_email, session.user_email);
        EXPECT_EQ (reread.user_role, session.user_role);
        EXPECT_EQ (reread.expires_at, session.expires_at);
    }

    // Milliseconds always, and the local offset or "Z".
    const auto text = iso (981173106789);
    EXPECT_TRUE (text.startsWith ("2001-02-03T")) << text;
    EXPECT_EQ (text.substring (19, 23), ".789") << text;
    EXPECT_TRUE (text.endsWith ("Z") || text.substring (23).containsOnly ("+-:0123456789")) << text;
}

TEST (AUTH_SESSION, OnlyWhatTheNextStartCanReadBackIsStored)
{
    test::TEMP_HOME_T home;
    const auto letters = [] (int count) { return juce::String::repeatedString ("a", count); };
    // "\u0001" in the file: six bytes each.
    const auto controls = [] (int count) { return juce::String::repeatedString (juce::String::charToString (1), count); };
    const auto email = [] (int bytes) { return juce::String::repeatedString ("e", bytes - 12) + "@example.com"; };

    struct CASE_T
    {
        const char* name;
        juce::String token, email, role;
        // The reason logged after "[auth] session not stored, sign-in refused: " (its start);
        // empty when the session is stored.
        juce::String refusal;
    };

    const CASE_T cases[] = {
        { "every text at its limit", letters (16384), email (320), letters (1024), "" },
        { "a role of 70,000 bytes", "tok", "ann@example.com", letters (70000), "role of 70000 bytes is longer than 1024" },
        { "a role one byte too long", "tok", "ann@example.com", letters (1025), "role of 1025 bytes is longer than 1024" },
        { "a token one byte too long", letters (16385), "ann@example.com", "beta", "access token of 16385 bytes is longer than 16384" },
        { "an e-mail one byte too long", "tok", email (321), "beta", "e-mail of 321 bytes is longer than 320" },
        // Within every limit, yet escaped in the file beyond what the reader takes.
        { "a token of 11,000 control characters", controls (11000), "ann@example.com", "beta", "its file of " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AUTH_SESSION_T earlier;
        ASSERT_TRUE (save_session (earlier, "earlier", "old@example.com", "old", 0));
        juce::MemoryBlock earlier_file;
        ASSERT_TRUE (session_file().loadFileAsData (earlier_file));

        test::LOG_CAPTURE_T log;
        auto session = earlier;
        const auto stored = save_session (session, c.token, c.email, c.role, juce::Time::currentTimeMillis() + 24 * HOUR_MS);
        EXPECT_EQ (stored, c.refusal.isEmpty());
        EXPECT_EQ (session_storage_problem (c.token, c.email, c.role).isEmpty(), c.refusal.isEmpty());

        if (stored)
        {
            EXPECT_TRUE (log.lines().isEmpty());
            EXPECT_LE (session_file().getSize(), 64 * 1024);
            const auto reread = loaded_session();
            EXPECT_EQ (reread.access_token, c.token);
            EXPECT_EQ (reread.user_email, c.email);
            EXPECT_EQ (reread.user_role, c.role);
            continue;
        }

        // Refused: one line, and the session and its file as they were.
        ASSERT_EQ (log.lines().size(), 1);
        EXPECT_TRUE (log.lines()[0].startsWith ("[auth] session not stored, sign-in refused: " + c.refusal)) << log.lines()[0];
        EXPECT_EQ (session.access_token, "earlier");
        EXPECT_EQ (session.user_role, "old");
        juce::MemoryBlock file_now;
        ASSERT_TRUE (session_file().loadFileAsData (file_now));
        EXPECT_EQ (file_now, earlier_file);
    }
}

// A refused token is cleared where it still is, and only there: another process of the program
// may have stored a new session since it was read, and this process may have signed in anew.
TEST (AUTH_SESSION, ClearingARefusedTokenKeepsASessionStoredSince)
{
    struct CASE_T
    {
        const char* what;
        // The token in memory and in the file when the refusal arrives (none: no file).
        const char* in_memory;
        const char* in_file;
        bool memory_emptied;
        bool file_deleted;
    };

    for (const auto& c : { CASE_T { "still the refused session", "refused", "refused", true, true },
                           CASE_T { "another process stored a session", "refused", "newer", true, false },
                           CASE_T { "signed in anew here", "newer", "newer", false, false },
                           CASE_T { "the file is gone already", "refused", nullptr, true, false } })
    {
        SCOPED_TRACE (c.what);
        test::TEMP_HOME_T home;
        AUTH_SESSION_T session;
        ASSERT_TRUE (save_session (session, c.in_memory, "ann@example.com", "beta", 0));

        if (c.in_file == nullptr)
        {
            ASSERT_TRUE (session_file().deleteFile());
        }
        else
        {
            write_session_file (home, juce::String (R"({"access_token":")") + c.in_file + R"("})");
        }

        clear_session (session, "refused");

        EXPECT_EQ (session.access_token.isEmpty(), c.memory_emptied);
        EXPECT_EQ (session.access_token.isEmpty(), session.user_email.isEmpty());
        EXPECT_EQ (session_file().existsAsFile(), c.in_file != nullptr && ! c.file_deleted);
    }

    // Without anything stored, nothing is made either.
    test::TEMP_HOME_T home;
    AUTH_SESSION_T session;
    clear_session (session, "refused");
    EXPECT_FALSE (session_folder (home).exists());
}

// Check and delete happen under the lock that every store takes: while another process holds it,
// the file stays (the next start checks the token again) rather than be deleted unseen.
TEST (AUTH_SESSION, ARefusedSessionIsLeftWhileAnotherProcessHoldsTheLock)
{
    test::TEMP_HOME_T home;
    AUTH_SESSION_T session;
    ASSERT_TRUE (save_session (session, "refused", "ann@example.com", "beta", 0));
    const auto lock_file = session_folder (home).getChildFile ("sonvella_mac_app_auth.lock");
    ASSERT_TRUE (lock_file.existsAsFile());

    {
        // Another open file description of the lock: as another process holds it.
        const PROCESS_LOCK_T other_process (lock_file, 0);
        ASSERT_TRUE (other_process.is_held());
        test::LOG_CAPTURE_T log;

        clear_session (session, "refused");
        EXPECT_TRUE (session.access_token.isEmpty());
        EXPECT_TRUE (session_file().existsAsFile());
        EXPECT_EQ (log.lines(), juce::StringArray ("[auth] the session file's lock could not be had within 250 ms; the refused "
                                                   "session is left for the next start to check"));

        // A sign-in is never given up for the lock: it is stored all the same, and said.
        ASSERT_TRUE (save_session (session, "newer", "ann@example.com", "beta", 0));
        EXPECT_EQ (loaded_session().access_token, "newer");
        EXPECT_EQ (log.lines().size(), 2);
        EXPECT_EQ (log.lines()[1], "[auth] the session file's lock could not be had within 250 ms; session stored without it");
    }

    clear_session (session, "newer");
    EXPECT_FALSE (session_file().exists());
}

// Earlier versions kept the session in ~/.config whatever XDG_CONFIG_HOME said; the file now
// follows the variable. A session stored the old way still signs its user in, and moves, also in a
// plug-in's host, where nothing has made the folder under XDG_CONFIG_HOME yet.
TEST (AUTH_SESSION, ASessionStoredWhereEarlierVersionsKeptItIsReadAndMoved)
{
    test::TEMP_HOME_T home;
    test::LOG_CAPTURE_T log;
    const auto config = home.folder.getChildFile ("config");
    test::SCOPED_VARIABLE_T variable ("XDG_CONFIG_HOME", config.getFullPathName().toStdString());
    const auto earlier = session_folder (home).getChildFile ("sonvella_mac_app_auth.json");
    const auto now = config.getChildFile ("Sonvella").getChildFile ("sonvella_mac_app_auth.json");
    const auto moves = [&log] {
        auto lines = log.lines_starting_with ("[auth] stored session");
        lines.addArray (log.lines_starting_with ("[auth] the session file's lock"));
        return lines;
    };
    write_session_file (home, R"({"access_token":"tok-old","user_email":"ann@example.com","user_role":"tester"})");

    // While another process holds the session lock, nothing is written: read where it is.
    {
        ASSERT_TRUE (config.getChildFile ("Sonvella").createDirectory().wasOk());
        const PROCESS_LOCK_T other_process (config.getChildFile ("Sonvella").getChildFile ("sonvella_mac_app_auth.lock"), 0);
        ASSERT_TRUE (other_process.is_held());
        EXPECT_EQ (loaded_session().access_token, "tok-old");
        EXPECT_FALSE (now.exists());
        EXPECT_TRUE (earlier.exists());
        EXPECT_EQ (moves(), juce::StringArray ("[auth] the session file's lock could not be had within 250 ms; stored session read from " + earlier.getFullPathName() + " where it is"));
        log.clear();
        ASSERT_TRUE (config.deleteRecursively());
    }

    EXPECT_EQ (loaded_session().access_token, "tok-old");
    EXPECT_FALSE (earlier.exists());
    EXPECT_EQ (moves(), juce::StringArray ("[auth] stored session moved from " + earlier.getFullPathName() + " to " + now.getFullPathName()));

    // Read from its new place from now on, private as before.
    EXPECT_EQ (loaded_session().access_token, "tok-old");
    EXPECT_EQ (file_mode (now), (mode_t) 0600);
    EXPECT_EQ (file_mode (now.getParentDirectory()), (mode_t) 0700);
    EXPECT_EQ (session_file(), now);

    // A session in the new place wins over one left in the old.
    write_session_file (home, R"({"access_token":"tok-older"})");
    EXPECT_EQ (loaded_session().access_token, "tok-old");

    // A refused token goes from both places, so it cannot come back at the next start; a session
    // of another token in the old place is another session, and stays.
    AUTH_SESSION_T session;
    clear_session (session, "tok-old");
    EXPECT_FALSE (now.exists());
    EXPECT_TRUE (earlier.exists());
    write_session_file (home, R"({"access_token":"tok-old"})");
    clear_session (session, "tok-old");
    EXPECT_FALSE (earlier.exists());
    EXPECT_EQ (loaded_session().access_token, "");

    // Refused where earlier versions kept it, before anything made today's folder: it goes too.
    ASSERT_TRUE (config.deleteRecursively());
    write_session_file (home, R"({"access_token":"tok-old"})");
    clear_session (session, "tok-old");
    EXPECT_FALSE (earlier.exists());
}

// The stand-alone program and a host with the plug-in start at the same moment after an upgrade:
// the earlier session is moved once, under the session lock, and both are signed in by it.
TEST (AUTH_SESSION, TwoProcessesStartingAtOnceMoveTheEarlierSessionOnce)
{
    constexpr const char* CHILD = "SONVELLA_TEST_EARLIER_MOVE";

    if (const auto* home_path = test::child_run_value (CHILD))
    {
        const juce::File home (juce::String::fromUTF8 (home_path));
        ::setenv ("HOME", home_path, 1);
        ::setenv ("XDG_CONFIG_HOME", home.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
        test::LOG_CAPTURE_T log;

        // Both begin together once the test says so.
        const auto go = home.getChildFile ("go");
        const auto give_up_at = juce::Time::getMillisecondCounter() + 60000;
        while (! go.exists() && juce::Time::getMillisecondCounter() < give_up_at)
            std::this_thread::yield();

        EXPECT_EQ (loaded_session().access_token, "tok-old");

        for (const auto& line : log.lines_starting_with ("[auth] "))
            std::printf ("%s\n", line.toRawUTF8());

        return;
    }

    test::TEMP_HOME_T home;
    write_session_file (home, R"({"access_token":"tok-old","user_email":"ann@example.com","user_role":"tester"})");

    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    ::setenv (CHILD, home.folder.getFullPathName().toRawUTF8(), 1);
    juce::ChildProcess first, second;
    const auto started = first.start (juce::StringArray { program, juce::String ("--gtest_filter=") + info->test_suite_name() + "." + info->name() })
        && second.start (juce::StringArray { program, juce::String ("--gtest_filter=") + info->test_suite_name() + "." + info->name() });
    ::unsetenv (CHILD);
    ASSERT_TRUE (started);
    ASSERT_TRUE (home.folder.getChildFile ("go").create().wasOk());

    const auto output = first.readAllProcessOutput() + second.readAllProcessOutput();
    ASSERT_TRUE (first.waitForProcessToFinish (60000) && second.waitForProcessToFinish (60000));
    EXPECT_EQ (first.getExitCode() + second.getExitCode(), 0u) << output;

    // One moves it; the other reads it from its new place, or (when the move's write outlasts its
    // wait for the lock) reads it where it was, before the move: never a second move, never a
    // failed one.
    const auto lines = juce::StringArray::fromLines (output);
    const auto count = [&lines] (const char* start) {
        return (int) std::count_if (lines.begin(), lines.end(), [start] (const juce::String& line) { return line.startsWith (start); });
    };
    EXPECT_EQ (count ("[auth] stored session moved from "), 1) << output;
    EXPECT_EQ (count ("[auth] stored session could not be moved"), 0) << output;
    EXPECT_FALSE (session_folder (home).getChildFile ("sonvella_mac_app_auth.json").exists());
    EXPECT_TRUE (home.folder.getChildFile ("config/Sonvella/sonvella_mac_app_auth.json").loadFileAsString().contains ("tok-old"));
}

TEST (AUTH_SESSION, TheFileIsOnlyEverReadableByItsUser)
{
    test::TEMP_HOME_T home;
    // A permissive umask must not widen the file, and an older world-readable file is replaced.
    const auto previous_umask = ::umask (0);
    write_session_file (home, "{}");
    ::chmod (session_file().getFullPathName().toRawUTF8(), 0666);

    AUTH_SESSION_T session;
    save_session (session, "tok", "ann@example.com", "beta", 0);
    EXPECT_EQ (file_mode (session_file()), (mode_t) 0600);

    clear_session (session, "tok");
    save_session (session, "tok2", "ann@example.com", "beta", 0);
    EXPECT_EQ (file_mode (session_file()), (mode_t) 0600);
    ::umask (previous_umask);
}

TEST (AUTH_SESSION, SavingReplacesTheFileWholeAndLeavesNoTemporaryFile)
{
    test::TEMP_HOME_T home;
    // Two sessions nearly as large as a stored session may be: each control character takes six
    // bytes in the file ("\u0001"), so a file of about 60 KB.
    const auto token_a = juce::String::repeatedString (juce::String::charToString (1), 10000);
    const auto token_b = juce::String::repeatedString (juce::String::charToString (2), 9000);
    AUTH_SESSION_T session;
    ASSERT_TRUE (save_session (session, token_a, "a@example.com", "beta", 0));
    ASSERT_GT (session_file().getSize(), 59000);

    // A reader that keeps loading the file while it is being replaced sees one whole session
    // or the other, never a cut-off or empty text.
    std::atomic<bool> done { false };
    std::atomic<int> reads { 0 }, torn { 0 };
    const auto path = session_file();
    std::thread reader ([&] {
        while (! done)
        {
            // Read through the one descriptor: juce::File::loadFileAsString stops at the size the
            // path has now, which may be the next file's.
            std::ifstream in (path.getFullPathName().toStdString(), std::ios::binary);
            const std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
            const auto text = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
            juce::var parsed;
            const auto token = juce::JSON::parse (text, parsed).wasOk() ? parsed["access_token"].toString() : juce::String();
            if (token != token_a && token != token_b)
                ++torn;
            ++reads;
        }
    });

    // However busy the machine, the reader must be running while the file is replaced, and read
    // it a good many times.
    while (reads == 0)
        std::this_thread::yield();

    for (int i = 0; i < 60 || reads < 20; ++i)
        save_session (session, i % 2 == 0 ? token_b : token_a, "a@example.com", "beta", 0);

    done = true;
    reader.join();
    EXPECT_GT (reads.load(), 0);
    EXPECT_EQ (torn.load(), 0) << "of " << reads.load() << " reads";

    // The session and the lock its stores take, nothing else.
    juce::StringArray names;
    for (const auto& file : session_folder (home).findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (file.getFileName());
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ("sonvella_mac_app_auth.json", "sonvella_mac_app_auth.lock"));
}

TEST (AUTH_SESSION, AFailedWriteStillChangesTheSessionInMemory)
{
    test::TEMP_HOME_T home;
    // A file where the "Sonvella" folder belongs: nothing can be written or deleted there.
    home.config_folder().createDirectory();
    ASSERT_TRUE (session_folder (home).replaceWithText ("not a folder"));

    AUTH_SESSION_T session;
    save_session (session, "tok", "ann@example.com", "beta", 0);
    EXPECT_EQ (session.access_token, "tok");
    EXPECT_TRUE (session_is_valid (session));

    clear_session (session, "tok");
    EXPECT_FALSE (session_is_valid (session));
    EXPECT_EQ (session_folder (home).loadFileAsString(), "not a folder");
}

TEST (AUTH_SESSION, TheProcessWideSessionIsLoadedOnceOnFirstUse)
{
    test::TEMP_HOME_T home;
    write_session_file (home, R"({"access_token":"first","user_email":"ann@example.com","user_role":"beta"})");

    // Several threads asking at once all get the one session, loaded once.
    std::vector<AUTH_SESSION_T*> seen (8, nullptr);
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back ([&slot] { slot = &auth_session(); });
    for (auto& thread : threads)
        thread.join();

    for (auto* session : seen)
        EXPECT_EQ (session, &auth_session());
    EXPECT_EQ (auth_session().access_token, "first");
    EXPECT_EQ (auth_session().user_email, "ann@example.com");

    // Later changes of the file are not read again by itself.
    write_session_file (home, R"({"access_token":"second"})");
    EXPECT_EQ (auth_session().access_token, "first");

    // Leaves no session behind for later tests run in the same process.
    auth_session() = {};
}
// Other processes of the program (the stand-alone program, hosts with the plug-in) store, replace
// and delete the file while this one runs: the process-wide session is brought up to date with it
// on request, whatever the file's state, and only when it changed.
TEST (AUTH_SESSION, TheProcessWideSessionFollowsTheFileOtherProcessesWrite)
{
    test::TEMP_HOME_T home;
    const auto stored_elsewhere = [] (const juce::String& text) { ASSERT_TRUE (test::store_session_elsewhere (text)); };
    const auto session_of = [] (const char* token, const char* email) {
        return juce::String (R"({"access_token":")") + token + R"(","user_email":")" + email + R"(","user_role":"beta"})";
    };

    EXPECT_TRUE (auth_session().access_token.isEmpty());
    EXPECT_FALSE (refresh_session());

    struct STEP_T
    {
        const char* what;
        std::function<void()> change;
        bool changed;
        const char* token;
        const char* email;
    };

    const STEP_T steps[] = {
        { "stored by another process", [&] { stored_elsewhere (session_of ("t1", "ann@example.com")); }, true, "t1", "ann@example.com" },
        { "nothing new", [] {}, false, "t1", "ann@example.com" },
        { "the same session written again", [&] { stored_elsewhere (session_of ("t1", "ann@example.com")); }, false, "t1", "ann@example.com" },
        { "replaced by another user's", [&] { stored_elsewhere (session_of ("t2", "bob@example.com")); }, true, "t2", "bob@example.com" },
        { "stored by this process", [] { save_session (auth_session(), "t3", "cat@example.com", "beta", 0); }, false, "t3", "cat@example.com" },
        { "edited in place", [&] { write_session_file (home, session_of ("t4", "dan@example.com")); }, true, "t4", "dan@example.com" },
        { "no session any more", [&] { stored_elsewhere ("[]"); }, true, "", "" },
        { "stored once more", [&] { stored_elsewhere (session_of ("t5", "eve@example.com")); }, true, "t5", "eve@example.com" },
        { "deleted by another process", [] { session_file().deleteFile(); }, true, "", "" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.change();
        EXPECT_EQ (refresh_session(), step.changed);
        EXPECT_EQ (auth_session().access_token, step.token);
        EXPECT_EQ (auth_session().user_email, step.email);
        EXPECT_FALSE (refresh_session());
    }

    // A session that could not be written stays in memory: the missing file is no news.
    {
        test::TEMP_HOME_T unwritable;
        unwritable.config_folder().createDirectory();
        ASSERT_TRUE (session_folder (unwritable).replaceWithText ("not a folder"));
        refresh_session();
        save_session (auth_session(), "t6", "fay@example.com", "beta", 0);
        EXPECT_FALSE (refresh_session());
        EXPECT_EQ (auth_session().access_token, "t6");
    }

    // Without a home folder the session is this process's alone.
    {
        const test::SCOPED_VARIABLE_T no_home ("HOME", "");
        save_session (auth_session(), "t7", "gus@example.com", "beta", 0);
        EXPECT_FALSE (refresh_session());
        EXPECT_EQ (auth_session().access_token, "t7");
    }

    auth_session() = {};
}
} // namespace sonvella
