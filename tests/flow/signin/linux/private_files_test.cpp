// The program's private files (the log, the stored session and its lock, the Google sign-in
// states and their lock) as another user could plant them: a symbolic link in a file's place is
// never followed, and a folder of another user's is neither read nor written, with one line that
// says why.
#include "backend/auth/auth_session.h"
#include "base/log/file_log.h"
#include "base/process_instances.h"
#include "flow/signin/google_signin_states.h"
#include "support/linux/another_user.h"
#include "support/log_capture.h"
#include "support/scoped_variable.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace sonvella
{
namespace
{
// A session of another account, as the other user would put it in place.
const juce::String PLANTED_SESSION = R"({"access_token":"planted","user_email":"eve@example.com","user_role":"r","expires_at_iso":""})";
const juce::String NOTES = "the user's own notes\n";

struct PRIVATE_FILE_T
{
    const char* name;
    const char* file_name;
    // What the other user plants: a session or a state the program would honour, or the text of
    // a file of the user's a link points to.
    juce::String planted;
    // Does what the program does with the file; true when it took what was planted as its own.
    std::function<bool()> use;
    // How the line begins that says the file was not used.
    juce::String refused_line;
};

std::vector<PRIVATE_FILE_T> private_files()
{
    const auto valid_until = juce::String (juce::Time::currentTimeMillis() + 60000);
    const auto store_session = [] {
        AUTH_SESSION_T session;
        save_session (session, "tok", "ann@example.com", "tester", 0);
        return false;
    };

    return {
        { "log", "sonvella.log", NOTES,
          [] {
              start_file_log();
              log_line ("[boot] after start");
              return file_logger_instance() != nullptr;
          },
          "[boot] no log file: " },
        { "session", "sonvella_mac_app_auth.json", PLANTED_SESSION,
          [store_session] {
              AUTH_SESSION_T session;
              load_session (session);
              const auto taken = session.access_token == "planted";
              store_session();
              return taken;
          },
          "[auth] stored session is not a regular file of at most 65536 bytes; not read" },
        { "session lock", "sonvella_mac_app_auth.lock", NOTES, store_session,
          "[auth] the session file's lock could not be had within 250 ms; session stored without it" },
        { "sign-in states", "google_signin_states", valid_until + " planted\n",
          [] {
              const auto taken = take_google_signin_state ("planted") == STATE_TAKEN;
              remember_google_signin_state ("s1");
              return taken;
          },
          "[oauth-cb] the sign-in states file is not a regular file of at most 65536 bytes; no state read from it" },
        { "sign-in states lock", "google_signin_states.lock", NOTES,
          [] {
              remember_google_signin_state ("s1");
              return false;
          },
          "[oauth] sign-in states file busy for over 250 ms; state not noted" },
    };
}

mode_t mode_of (const juce::File& file)
{
    struct stat status
    {
    };
    return ::lstat (file.getFullPathName().toRawUTF8(), &status) == 0 ? status.st_mode & 07777 : 0;
}

uid_t owner_of (const juce::File& file)
{
    struct stat status
    {
    };
    return ::lstat (file.getFullPathName().toRawUTF8(), &status) == 0 ? status.st_uid : (uid_t) -1;
}
} // namespace

TEST (PRIVATE_FILES, ALinkPlantedInAFilesPlaceIsNeverFollowed)
{
    for (const auto& file : private_files())
    {
        SCOPED_TRACE (file.name);
        test::TEMP_HOME_T home;
        // The user's folder, left open to everybody: another user planted a link to a file of the
        // user's in it.
        const auto folder = home.config_folder().getChildFile ("Sonvella");
        const auto victim = home.folder.getChildFile ("victim/notes.txt");
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0777), 0);
        ASSERT_TRUE (victim.create());
        ASSERT_TRUE (victim.replaceWithText (file.planted, false, false, "\n"));
        ASSERT_EQ (::chmod (victim.getFullPathName().toRawUTF8(), 0644), 0);
        ASSERT_EQ (::symlink (victim.getFullPathName().toRawUTF8(), folder.getChildFile (file.file_name).getFullPathName().toRawUTF8()), 0);
        test::LOG_CAPTURE_T log;

        EXPECT_FALSE (file.use());

        EXPECT_EQ (victim.loadFileAsString(), file.planted);
        EXPECT_EQ (mode_of (victim), 0644u);
        EXPECT_EQ (mode_of (folder), 0700u);

        EXPECT_GE (log.count_starting_with (file.refused_line), 1) << log.lines().joinIntoString ("\n");
    }
}

TEST (PRIVATE_FILES, AFolderOfAnotherUserIsNeitherReadNorWritten)
{
    test::TEMP_HOME_T home;
    // XDG_CONFIG_HOME names a folder another user can write, in which that user made the program's
    // folder, open to everybody, and put a session and a sign-in state of their own in it.
    const auto shared = home.folder.getChildFile ("shared");
    const auto folder = shared.getChildFile ("Sonvella");
    ASSERT_TRUE (folder.createDirectory());
    const test::SCOPED_VARIABLE_T config ("XDG_CONFIG_HOME", shared.getFullPathName().toStdString());
    const auto files = private_files();
    juce::Array<juce::File> planted;

    for (const auto& file : files)
    {
        if (file.planted == NOTES)
            continue;

        planted.add (folder.getChildFile (file.file_name));
        ASSERT_TRUE (planted.getLast().replaceWithText (file.planted, false, false, "\n"));
    }

    ASSERT_EQ (::chmod (shared.getFullPathName().toRawUTF8(), 0777), 0);
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0777), 0);

    for (const auto& made : { shared, folder, planted[0], planted[1] })
        if (! test::give_to_another_user (made))
            GTEST_SKIP() << test::ANOTHER_USER_NEEDS;

    const auto owner = owner_of (folder);
    test::LOG_CAPTURE_T log;

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.name);
        EXPECT_FALSE (file.use());
    }

    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), planted.size());
    EXPECT_EQ (mode_of (folder), 0777u);
    EXPECT_EQ (owner_of (folder), owner);

    for (const auto& file : planted)
        EXPECT_EQ (owner_of (file), owner) << file.getFileName();

    EXPECT_EQ (log.lines_starting_with ("[boot] program folder "),
               juce::StringArray ("[boot] program folder " + folder.getFullPathName()
                                  + " is owned by another user: nothing is read from it or written to it"));
}

TEST (PRIVATE_FILES, ASessionInAnEarlierFolderOfAnotherUserIsNotRead)
{
    // Earlier versions kept the session in ~/.config/Sonvella; XDG_CONFIG_HOME names another
    // folder now. Another user made that earlier folder and put a session of their own in it.
    test::TEMP_HOME_T home;
    const auto earlier = home.config_folder().getChildFile ("Sonvella");
    const auto planted = earlier.getChildFile ("sonvella_mac_app_auth.json");
    ASSERT_TRUE (earlier.createDirectory());
    ASSERT_TRUE (planted.replaceWithText (PLANTED_SESSION, false, false, "\n"));
    ASSERT_EQ (::chmod (earlier.getFullPathName().toRawUTF8(), 0777), 0);
    const test::SCOPED_VARIABLE_T config ("XDG_CONFIG_HOME", home.folder.getChildFile ("config").getFullPathName().toStdString());

    if (! test::give_to_another_user (earlier) || ! test::give_to_another_user (planted))
        GTEST_SKIP() << test::ANOTHER_USER_NEEDS;

    test::LOG_CAPTURE_T log;
    AUTH_SESSION_T session;
    load_session (session);

    EXPECT_EQ (session.access_token, "");
    EXPECT_TRUE (planted.existsAsFile());
    EXPECT_EQ (mode_of (earlier), 0777u);
    EXPECT_EQ (log.lines(), juce::StringArray ("[boot] program folder " + earlier.getFullPathName() + " is owned by another user: nothing is read from it or written to it"));
}
} // namespace sonvella
