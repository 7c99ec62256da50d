// The user's private folders and the files in them: a folder is used only while it is the user's
// alone (one of theirs that others may enter is made 0700 first), and a file in it only while it
// is a regular file of the user's, never through a symbolic link in its place.
#include "base/files/private_folder.h"
#include "base/files/process_lock.h"

#include "support/linux/another_user.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

namespace sonvella
{
namespace
{
struct STATUS_T
{
    mode_t mode = 0;
    uid_t owner = 0;
};

// What lstat says of `file` (of a link, not what it points to); zeros when there is nothing.
STATUS_T status_of (const juce::File& file)
{
    struct stat status
    {
    };

    if (::lstat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return {};

    return { status.st_mode & 07777, status.st_uid };
}

juce::MemoryBlock bytes_of (const char* text)
{
    return juce::MemoryBlock (text, std::strlen (text));
}

// Neither reads nor writes the file `name` of `folder`, nor takes a lock through it, and leaves
// `planted` (what is in its place, or what a link there points to) as it was.
void expect_left_alone (const PRIVATE_FOLDER_T& folder, const juce::File& in_place, const juce::File& planted)
{
    const auto name = in_place.getFileName();
    const auto text_before = planted.loadFileAsString();
    const auto status_before = status_of (planted);
    juce::MemoryBlock bytes;

    EXPECT_EQ (folder.read (name, 65536, bytes), READ_FILE_REFUSED);
    EXPECT_EQ (folder.read_end (name, 65536, bytes), READ_FILE_REFUSED);
    EXPECT_TRUE (bytes.isEmpty());
    EXPECT_FALSE (folder.append (name, bytes_of ("[boot] a line\n")));
    EXPECT_FALSE (PROCESS_LOCK_T (in_place, 0).is_held());

    const auto status_after = status_of (planted);
    EXPECT_EQ (planted.loadFileAsString(), text_before);
    EXPECT_EQ (status_after.mode, status_before.mode);
    EXPECT_EQ (status_after.owner, status_before.owner);
}
} // namespace

TEST (PRIVATE_FOLDER, OnlyAFolderOfTheUsersOwnIsUsedAndItIsMadeTheirsAlone)
{
    const auto make_folder = [] (mode_t mode) {
        return [mode] (const juce::File& folder) {
            return ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0 && ::chmod (folder.getFullPathName().toRawUTF8(), mode) == 0;
        };
    };

    struct CASE_T
    {
        const char* name;
        std::function<bool (const juce::File&)> make;
        bool create;
        juce::String problem;
    };

    const CASE_T cases[] = {
        { "missing, to be made", [] (const juce::File&) { return true; }, true, "" },
        { "the user's alone", make_folder (0700), false, "" },
        { "the user's, that others may read", make_folder (0755), false, "" },
        { "the user's, that others may write", make_folder (0777), false, "" },
        { "a link to a folder of the user's",
          [] (const juce::File& folder) {
              const auto elsewhere = folder.getSiblingFile ("elsewhere");
              return ::mkdir (elsewhere.getFullPathName().toRawUTF8(), 0755) == 0
                  && ::symlink ("elsewhere", folder.getFullPathName().toRawUTF8()) == 0;
          },
          true, "is a symbolic link" },
        { "a file", [] (const juce::File& folder) { return folder.replaceWithText ("x"); }, true, "is not a folder" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        test::TEMP_HOME_T home;
        const auto folder = home.folder.getChildFile ("Sonvella");
        const auto elsewhere = home.folder.getChildFile ("elsewhere");
        ASSERT_TRUE (c.make (folder));
        const PRIVATE_FOLDER_T opened (folder, c.create);

        EXPECT_EQ (opened.problem(), c.problem);
        EXPECT_EQ (opened.is_open(), c.problem.isEmpty());

        if (opened.is_open())
        {
            EXPECT_TRUE (folder.isDirectory());
            EXPECT_EQ (status_of (folder).mode & 0777, 0700u);
            ASSERT_TRUE (opened.append ("notes", bytes_of ("a\n")));
            ASSERT_TRUE (opened.replace ("other", bytes_of ("b\n")));
            juce::MemoryBlock bytes;
            EXPECT_EQ (opened.read ("notes", 100, bytes), READ_FILE_OK);
            EXPECT_EQ (bytes.toString(), "a\n");
            EXPECT_EQ (status_of (folder.getChildFile ("notes")).mode, 0600u);
            EXPECT_EQ (status_of (folder.getChildFile ("other")).mode, 0600u);
        }
        else
        {
            EXPECT_FALSE (opened.append ("notes", bytes_of ("a\n")));
            EXPECT_FALSE (opened.replace ("notes", bytes_of ("a\n")));
            // What the link points to is neither changed nor written into.
            EXPECT_EQ (status_of (elsewhere).mode, elsewhere.exists() ? 0755u : 0u);
            EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        }
    }

    // A folder that is missing and only looked at is not made, and holds nothing.
    test::TEMP_HOME_T home;
    const PRIVATE_FOLDER_T missing (home.folder.getChildFile ("Sonvella"), false);
    juce::MemoryBlock bytes;
    EXPECT_EQ (missing.problem(), "");
    EXPECT_EQ (missing.read ("notes", 100, bytes), READ_FILE_ABSENT);
    EXPECT_FALSE (missing.append ("notes", bytes_of ("a\n")));
    EXPECT_FALSE (home.folder.getChildFile ("Sonvella").exists());
}

TEST (PRIVATE_FOLDER, AFolderOfAnotherUserIsNeitherReadNorWrittenNorChanged)
{
    test::TEMP_HOME_T home;
    const auto folder = home.folder.getChildFile ("Sonvella");
    const auto planted = folder.getChildFile ("notes");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (planted.replaceWithText ("another user's notes\n", false, false, "\n"));
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0777), 0);

    if (! test::give_to_another_user (folder) || ! test::give_to_another_user (planted))
        GTEST_SKIP() << test::ANOTHER_USER_NEEDS;

    const auto before = status_of (folder);
    const PRIVATE_FOLDER_T opened (folder, true);
    EXPECT_EQ (opened.problem(), "is owned by another user");
    EXPECT_FALSE (opened.replace ("other", bytes_of ("b\n")));
    expect_left_alone (opened, planted, planted);
    EXPECT_FALSE (PROCESS_LOCK_T (folder.getChildFile ("notes.lock"), 0).is_held());

    EXPECT_EQ (status_of (folder).mode, before.mode);
    EXPECT_EQ (status_of (folder).owner, before.owner);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (PRIVATE_FOLDER, ALinkInAFilesPlaceIsNeverFollowedAndIsReplacedWhole)
{
    test::TEMP_HOME_T home;
    const PRIVATE_FOLDER_T folder (home.folder.getChildFile ("Sonvella"), true);
    ASSERT_TRUE (folder.is_open());
    const auto in_place = home.folder.getChildFile ("Sonvella/notes");
    const auto victim = home.folder.getChildFile ("victim.txt");
    ASSERT_TRUE (victim.replaceWithText ("the user's own notes\n", false, false, "\n"));
    ASSERT_EQ (::chmod (victim.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_EQ (::symlink ("../victim.txt", in_place.getFullPathName().toRawUTF8()), 0);

    expect_left_alone (folder, in_place, victim);

    // A replacement takes the link's place; what it pointed to stays as it was.
    ASSERT_TRUE (folder.replace ("notes", bytes_of ("ours\n")));
    EXPECT_FALSE (in_place.isSymbolicLink());
    EXPECT_EQ (in_place.loadFileAsString(), "ours\n");
    EXPECT_EQ (victim.loadFileAsString(), "the user's own notes\n");
    EXPECT_EQ (status_of (victim).mode, 0644u);
}

TEST (PRIVATE_FOLDER, AFileOfAnotherUserInTheFolderIsRefused)
{
    test::TEMP_HOME_T home;
    const PRIVATE_FOLDER_T folder (home.folder.getChildFile ("Sonvella"), true);
    ASSERT_TRUE (folder.is_open());
    const auto planted = home.folder.getChildFile ("Sonvella/notes");
    ASSERT_TRUE (planted.replaceWithText ("another user's notes\n", false, false, "\n"));
    ASSERT_EQ (::chmod (planted.getFullPathName().toRawUTF8(), 0666), 0);

    if (! test::give_to_another_user (planted))
        GTEST_SKIP() << test::ANOTHER_USER_NEEDS;

    expect_left_alone (folder, planted, planted);
}
} // namespace sonvella
