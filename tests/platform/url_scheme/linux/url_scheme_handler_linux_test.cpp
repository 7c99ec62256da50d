/*
 * Exercises the Linux link-scheme handler: how a quoted command line is built and searched for a
 * startup link, and what start does on disk. The fixture gives each test a private home whose two
 * XDG folder variables point at folders that do not yet exist. Each start therefore writes a
 * hidden desktop entry under the data folder and a default-handler line into mimeapps.list under
 * the config folder. The tests pin the entry's Exec quoting, the byte-for-byte merge of the list,
 * refusal of odd or oversized lists, a short wait on a lock shared between processes, and delivery
 * of the startup link once, with its code redacted in the log, even when writing fails.
 */
#include "platform/url_scheme/startup_url.h"
#include "platform/url_scheme/url_scheme_interface.h"

#include "support/log_capture.h"

#include "base/files/process_lock.h"
#include "base/log/file_log.h"
#include "platform/url_scheme/linux/url_scheme_handler_linux.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <memory>
#include <string>

namespace sonvella
{
TEST (URL_SCHEME, ProcessArgumentsAreQuotedSoALinkArgumentIsTakenWhole)
{
    // The empty argument becomes a pair of quotes instead of vanishing, and the link's space stays
    // inside its quotes, so the search below returns the link whole.
    const auto command_line = command_line_from_arguments ({ "/opt/My Apps/sonvella", "sonvella://auth/google?code=a b&state=c", "", "--x" });
    EXPECT_EQ (command_line, R"("/opt/My Apps/sonvella" "sonvella://auth/google?code=a b&state=c" "" "--x")");
    EXPECT_EQ (find_startup_url (command_line), "sonvella://auth/google?code=a b&state=c");

    // This process's own arguments: the test program first, each one quoted.
    const auto own = read_process_command_line();
    EXPECT_TRUE (own.startsWithChar ('"')) << own;
    // Cutting at the first closing quote followed by a space isolates the first argument, which
    // must end with the test program's name.
    EXPECT_TRUE (own.upToFirstOccurrenceOf ("\" ", false, false).endsWith ("SonvellaTests")) << own;
    EXPECT_TRUE (own.endsWithChar ('"')) << own;
}

namespace
{
// Summary line logged when a registration file cannot be written; the line built from
// FAILED_FILE_PREFIX follows with the file and the reason.
constexpr const char* FAILURE_LINE = "[url_scheme] failed to register sonvella:// in HKCU";
constexpr const char* FAILED_FILE_PREFIX = "[url_scheme] could not write ";
constexpr const char* HANDLER_LINE = "x-scheme-handler/sonvella=sonvella-url-handler.desktop";
// Reason logged for a list that is not a regular file or exceeds the size bound.
constexpr const char* NOT_A_SMALL_FILE = "it cannot be read as a regular file of at most 1048576 bytes";

// A private HOME with XDG_DATA_HOME and XDG_CONFIG_HOME pointing at two folders inside it that
// do not exist yet.
class URL_SCHEME_LINUX : public ::testing::Test
{
protected:
    // Runs after the home member is built, so both paths lie under the private home; the folders
    // are left uncreated so that start must make them.
    URL_SCHEME_LINUX()
    {
        ::setenv ("XDG_DATA_HOME", data_folder().getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", config_folder().getFullPathName().toRawUTF8(), 1);
    }

    // Unsets instead of restoring, so later tests see both variables absent.
    ~URL_SCHEME_LINUX() override
    {
        ::unsetenv ("XDG_DATA_HOME");
        ::unsetenv ("XDG_CONFIG_HOME");
    }

    juce::File data_folder() const { return home.folder.getChildFile ("data"); }
    juce::File config_folder() const { return home.folder.getChildFile ("config"); }
    juce::File desktop_file() const { return data_folder().getChildFile ("applications/sonvella-url-handler.desktop"); }
    juce::File mimeapps_file() const { return config_folder().getChildFile ("mimeapps.list"); }

    // The links a start of a handler with this command line hands to its callback.
    static juce::StringArray start_handler (const juce::String& command_line, const juce::File& executable = juce::File ("/opt/sonvella/Sonvella"))
    {
        juce::StringArray urls;
        // start delivers the startup link before it returns, so the collected links are complete
        // when the temporary handler is gone.
        URL_SCHEME_HANDLER_LINUX_T (command_line, executable).start ([&urls] (const juce::String& url) { urls.add (url); });
        return urls;
    }

    test::TEMP_HOME_T home;
};
} // namespace

TEST_F (URL_SCHEME_LINUX, StartupUrlArrivesOnceUnredactedWhileTheLogHidesItsCode)
{
    test::LOG_CAPTURE_T log;
    juce::StringArray urls;
    // Captured by the callback only to count copies: use_count back at 1 proves start kept none.
    const auto token = std::make_shared<int> (0);

    URL_SCHEME_HANDLER_LINUX_T handler (R"("/opt/sonvella/Sonvella" "sonvella://auth/google?code=abc&state=xyz" "--x")", juce::File ("/opt/sonvella/Sonvella"));
    handler.start ([&urls, token] (const juce::String& url) { urls.add (url); });

    // Called before start returned, and no copy of the callback outlives it.
    EXPECT_EQ (urls, juce::StringArray ("sonvella://auth/google?code=abc&state=xyz"));
    EXPECT_EQ (token.use_count(), 1);
    // Only the code parameter is redacted; state and the rest of the link are logged as they are.
    EXPECT_EQ (log.lines_starting_with ("[url_scheme] "),
               juce::StringArray ("[url_scheme] startup URL from argv: sonvella://auth/google?code=REDACTED&state=xyz"));
}

TEST_F (URL_SCHEME_LINUX, WithoutALinkOrACallbackNothingIsCalledOrLoggedButTheSchemeIsRegistered)
{
    struct CASE_T
    {
        const char* command_line;
        bool with_callback;
    };
    // A link without a callback, a callback without a link, and an empty command line: none may
    // call or log, yet each must still write the desktop entry.
    const CASE_T cases[] = {
        { R"("/opt/sonvella/Sonvella" "sonvella://auth/google?code=abc")", false },
        { R"("/opt/sonvella/Sonvella" "--verbose")", true },
        { "", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.command_line);
        // Deleted first so the existence check proves this start wrote it, not an earlier case.
        desktop_file().deleteFile();
        test::LOG_CAPTURE_T log;
        int calls = 0;
        std::function<void (const juce::String&)> on_url;

        if (c.with_callback)
            on_url = [&calls] (const juce::String&) { ++calls; };

        URL_SCHEME_HANDLER_LINUX_T (c.command_line, juce::File ("/opt/sonvella/Sonvella")).start (on_url);

        EXPECT_EQ (calls, 0);
        EXPECT_EQ (log.count_starting_with ("[url_scheme] "), 0) << log.lines().joinIntoString ("\n");
        EXPECT_TRUE (desktop_file().existsAsFile());
    }
}

TEST_F (URL_SCHEME_LINUX, DesktopEntryIsHiddenAndStartsTheExecutableWithTheLink)
{
    // An empty command line: only what start writes to disk matters here.
    start_handler ({}, juce::File ("/usr/bin/sonvella"));

    // A plain path stays unquoted: the generic xdg-open runs the Exec line's first word as it is.
    EXPECT_EQ (desktop_file().loadFileAsString(),
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Sonvella\n"
               "NoDisplay=true\n"
               "Exec=/usr/bin/sonvella %u\n"
               "MimeType=x-scheme-handler/sonvella;\n"
               "Terminal=false\n");

    // Written through a temporary file that is gone afterwards.
    EXPECT_EQ (desktop_file().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    // Hidden names are counted separately; zero means no dot-prefixed file was left beside the
    // entry.
    EXPECT_EQ (desktop_file().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*"), 0);
}

TEST_F (URL_SCHEME_LINUX, ExecutablePathIsQuotedOnlyWhenItHoldsAReservedCharacter)
{
    struct CASE_T
    {
        juce::String path;
        juce::String exec_line;
    };
    const CASE_T cases[] = {
        { juce::String::fromUTF8 ("/home/me/.local/bin/sonvella-0.1_x+y=z,@\xc3\xa9"),
          juce::String::fromUTF8 ("Exec=/home/me/.local/bin/sonvella-0.1_x+y=z,@\xc3\xa9 %u") },
        // '%' is doubled whether quoted or not.
        { "/opt/100%/Sonvella", "Exec=/opt/100%%/Sonvella %u" },
        // Inside the quotes '"', '`', '$' and '\' take a backslash that the string value doubles.
        { R"(/opt/My Apps/$HOME "x" `y`/a\b 100%/Sonvella)",
          R"(Exec="/opt/My Apps/\\$HOME \\"x\\" \\`y\\`/a\\\\b 100%%/Sonvella" %u)" },
    };

    // Each start overwrites the same entry, so only the current path's line is looked for, framed
    // by line breaks so that a partial match cannot pass.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        start_handler ({}, juce::File (c.path));
        EXPECT_TRUE (desktop_file().loadFileAsString().contains ("\n" + c.exec_line + "\n")) << desktop_file().loadFileAsString();
    }

    // Every character the desktop-entry format reserves makes the argument quoted.
    for (auto reserved : juce::String (" \t\n\"'\\><~|&;$*?#`()"))
    {
        // The reserved character sits mid-path, e.g. a space gives /opt/a b/Sonvella, and the Exec
        // value must then open with a quote.
        const auto path = "/opt/a" + juce::String::charToString (reserved) + "b/Sonvella";
        SCOPED_TRACE (path);
        start_handler ({}, juce::File (path));
        EXPECT_TRUE (desktop_file().loadFileAsString().contains ("\nExec=\"/opt/a")) << desktop_file().loadFileAsString();
    }
}

TEST_F (URL_SCHEME_LINUX, MimeappsListGetsTheDefaultHandlerAndKeepsEveryOtherLine)
{
    const juce::String handler (HANDLER_LINE);

    struct CASE_T
    {
        const char* name;
        juce::String before;
        juce::String after;
    };
    // A list without the group gets it appended after a blank line, with a line break added first
    // when the last line lacks one. Inside an existing group the handler line replaces an older
    // value, even one with spaces around '=', or is inserted right under the header; a key that
    // only starts with the scheme name is kept. Other groups stay untouched, and the inserted line
    // reuses the file's \r\n endings.
    const CASE_T cases[] = {
        { "no file", {}, "[Default Applications]\n" + handler + "\n" },
        { "no default group",
          "[Added Associations]\ntext/plain=gedit.desktop;\n",
          "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n" + handler + "\n" },
        { "no final line break",
          "[Added Associations]\ntext/plain=gedit.desktop;",
          "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n" + handler + "\n" },
        { "old handler replaced in its group only",
          "# mine\n[Default Applications]\ntext/html=firefox.desktop\nx-scheme-handler/sonvella = old.desktop\nimage/png=eog.desktop\n\n"
          "[Added Associations]\nx-scheme-handler/sonvella=old.desktop;\n",
          "# mine\n[Default Applications]\ntext/html=firefox.desktop\n" + handler + "\nimage/png=eog.desktop\n\n"
                                                                                    "[Added Associations]\nx-scheme-handler/sonvella=old.desktop;\n" },
        { "group without the handler",
          "[Added Associations]\na=b;\n[Default Applications]\nx-scheme-handler/sonvellax=keep.desktop\n",
          "[Added Associations]\na=b;\n[Default Applications]\n" + handler + "\nx-scheme-handler/sonvellax=keep.desktop\n" },
        { "windows line endings",
          "[Default Applications]\r\nx-scheme-handler/sonvella=old.desktop\r\ntext/html=f.desktop\r\n",
          "[Default Applications]\r\n" + handler + "\r\ntext/html=f.desktop\r\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Removed every time so the no-file case really starts without the folder.
        config_folder().deleteRecursively();

        if (c.before.isNotEmpty())
        {
            ASSERT_TRUE (config_folder().createDirectory());
            ASSERT_TRUE (mimeapps_file().replaceWithText (c.before, false, false, nullptr));
        }

        test::LOG_CAPTURE_T log;
        start_handler ({});

        EXPECT_EQ (mimeapps_file().loadFileAsString(), c.after);
        // A successful merge logs nothing under the scheme prefix.
        EXPECT_EQ (log.count_starting_with ("[url_scheme] "), 0);
    }
}

TEST_F (URL_SCHEME_LINUX, MimeappsListKeepsBytesThatAreNotUTF8TextAsTheyAre)
{
    using namespace std::string_literals;
    // std::string with the s suffix keeps embedded NUL bytes, where a plain C string would end at
    // the first one.
    const auto handler = std::string (HANDLER_LINE) + "\n";
    const auto header = "[Default Applications]\n"s;

    struct CASE_T
    {
        const char* name;
        std::string before;
        std::string after;
    };
    // A lone byte without a line break gets one plus a blank line before the new group. In the NUL
    // case the handler line goes right under the header, and the bytes after the NUL survive.
    const CASE_T cases[] = {
        // Behind a byte-order mark the header is no header (nor to GLib's reader): a group is added.
        { "byte-order mark", "\xef\xbb\xbf"s + header + "a=b\n", "\xef\xbb\xbf"s + header + "a=b\n\n" + header + handler },
        { "Latin-1 comment", "# caf\xe9\n"s + header, "# caf\xe9\n"s + header + handler },
        { "one byte", "\xe9"s, "\xe9\n\n"s + header + handler },
        { "NUL byte", header + "a=b\0c\nd=e\n"s, header + handler + "a=b\0c\nd=e\n"s },
        { "UTF-16 mark", "\xff\xfe[\0D\0]\0"s, "\xff\xfe[\0D\0]\0\n\n"s + header + handler },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (config_folder().createDirectory());
        // Written as raw data, not text, so the bytes reach the file unchanged.
        ASSERT_TRUE (mimeapps_file().replaceWithData (c.before.data(), c.before.size()));

        // A second start changes nothing more.
        for (int start = 0; start < 2; ++start)
        {
            start_handler ({});
            juce::MemoryBlock after;
            ASSERT_TRUE (mimeapps_file().loadFileAsData (after));
            // Compared as bytes after both starts; the second must find its line and change
            // nothing.
            EXPECT_EQ (std::string (static_cast<const char*> (after.getData()), after.getSize()), c.after);
        }
    }
}

TEST_F (URL_SCHEME_LINUX, MimeappsListThatIsNoSmallRegularFileIsLeftAloneAtOnce)
{
    // The bound as a byte count, for the two size cases below.
    const auto bound = (size_t) MAX_MIMEAPPS_LIST_BYTES;

    // Each shape is made in the list's place; `edited` when the list is read and gains the line.
    struct CASE_T
    {
        const char* name;
        std::function<bool (const juce::File&)> make;
        bool edited;
    };
    // Makes a file of exactly size bytes: 2 for the hash and space, size minus 3 x's, 1 newline;
    // e.g. size 5 gives "# xx" plus a newline.
    const auto text_of_size = [] (size_t size) {
        return [size] (const juce::File& file) {
            const std::string text = "# " + std::string (size - 3, 'x') + "\n";
            return file.replaceWithData (text.data(), text.size());
        };
    };
    // Only the file of exactly the bound is read and edited; the FIFO, the link to an endless
    // device, the folder and the file one byte over are all refused without reading.
    const CASE_T cases[] = {
        // Opening a FIFO for reading waits for a writer: the start hung for good.
        { "a FIFO", [] (const juce::File& file) { return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0; }, false },
        // Read to its end, an endless device ended the start with std::bad_alloc.
        { "a link to /dev/zero", [] (const juce::File& file) { return juce::File ("/dev/zero").createSymbolicLink (file, false); }, false },
        { "a folder", [] (const juce::File& file) { return file.createDirectory().wasOk(); }, false },
        { "one byte over the bound", text_of_size (bound + 1), false },
        { "exactly the bound", text_of_size (bound), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        config_folder().deleteRecursively();
        ASSERT_TRUE (config_folder().createDirectory());
        ASSERT_TRUE (c.make (mimeapps_file()));
        struct stat before
        {
        };
        // lstat describes the entry itself, so for the symbolic link the link's own identity is
        // compared afterwards, not that of /dev/zero.
        ASSERT_EQ (::lstat (mimeapps_file().getFullPathName().toRawUTF8(), &before), 0);

        test::LOG_CAPTURE_T log;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        // A link is passed to show it is still delivered whatever happens to the list.
        const auto urls = start_handler (R"("/opt/sonvella/Sonvella" "sonvella://auth/google?code=abc")");
        const auto elapsed_ms = juce::Time::getMillisecondCounterHiRes() - started;

        // A generous bound for a loaded machine: the start never waits on the list.
        EXPECT_LT (elapsed_ms, 5000.0);
        EXPECT_EQ (urls.size(), 1);
        EXPECT_TRUE (desktop_file().existsAsFile());
        struct stat after
        {
        };
        ASSERT_EQ (::lstat (mimeapps_file().getFullPathName().toRawUTF8(), &after), 0);

        // The edited list had no default group, so the line is appended after a blank line, as in
        // the text cases.
        if (c.edited)
        {
            EXPECT_EQ (log.count_starting_with (FAILURE_LINE), 0);
            EXPECT_TRUE (mimeapps_file().loadFileAsString().endsWith (juce::String ("\n\n[Default Applications]\n") + HANDLER_LINE + "\n"));
            continue;
        }

        EXPECT_EQ (log.lines_starting_with (FAILED_FILE_PREFIX),
                   juce::StringArray (FAILED_FILE_PREFIX + mimeapps_file().getFullPathName() + ": " + NOT_A_SMALL_FILE));
        // The same thing is still there, untouched.
        EXPECT_EQ (after.st_ino, before.st_ino);
        EXPECT_EQ (after.st_mode, before.st_mode);
        EXPECT_EQ (after.st_size, before.st_size);
        // Beside it only the program's own folder, which holds the list's lock.
        EXPECT_EQ (config_folder().findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false).size(), 2);
        // The program's folder holds the lock; the two entries counted above are it and the list.
        EXPECT_TRUE (config_folder().getChildFile ("Sonvella").isDirectory());
    }
}

TEST_F (URL_SCHEME_LINUX, MimeappsListKeepsItsModeAndIsNotWrittenWhenItNamesTheHandlerAlready)
{
    const auto mode_of = [] (const juce::File& file) {
        struct stat status
        {
        };
        // Permission bits only, with the file type masked off; -1 when the file is missing.
        return ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 ? (int) (status.st_mode & 07777) : -1;
    };
    const auto inode_of = [] (const juce::File& file) {
        struct stat status
        {
        };
        // 0 when the file is missing.
        return ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 ? status.st_ino : 0;
    };

    // umask can only be read by setting it, so it is set to 022 and at once put back; umask_now
    // keeps the real value.
    const auto umask_now = ::umask (022);
    ::umask (umask_now);

    // -1: no list before; a new one gets the mode of any new file.
    for (const int mode : { 0600, 0640, 0644, 0664, -1 })
    {
        SCOPED_TRACE (mode);
        config_folder().deleteRecursively();
        ASSERT_TRUE (config_folder().createDirectory());

        if (mode >= 0)
        {
            ASSERT_TRUE (mimeapps_file().replaceWithText ("[Added Associations]\na=b;\n", false, false, nullptr));
            ASSERT_EQ (::chmod (mimeapps_file().getFullPathName().toRawUTF8(), (mode_t) mode), 0);
        }

        start_handler ({});
        // A new list gets 0666 less the umask, e.g. 0644 under umask 022; an existing list keeps
        // its mode, so the rewrite must carry it over.
        EXPECT_EQ (mode_of (mimeapps_file()), mode >= 0 ? mode : (int) (0666 & ~umask_now));
        EXPECT_TRUE (mimeapps_file().loadFileAsString().contains (HANDLER_LINE));

        // The next start finds the line in place and leaves the file as it is.
        const auto inode = inode_of (mimeapps_file());
        const auto modified = mimeapps_file().getLastModificationTime();
        start_handler ({});
        // The same inode and modification time show no rewrite at all, not even replacement by a
        // new file.
        EXPECT_EQ (inode_of (mimeapps_file()), inode);
        EXPECT_EQ (mimeapps_file().getLastModificationTime(), modified);
    }
}

TEST_F (URL_SCHEME_LINUX, MimeappsListIsChangedOnlyUnderTheLockThatTheProgramsProcessesShare)
{
    test::LOG_CAPTURE_T log;

    {
        // Another start of the program in the middle of its change.
        const PROCESS_LOCK_T other (get_app_data_file ("mimeapps.list.lock"), 0);
        // start takes this same lock before touching the list, so holding it here makes the start
        // find it busy.
        ASSERT_TRUE (other.is_held());

        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto urls = start_handler (R"("/opt/sonvella/Sonvella" "sonvella://auth/google?code=abc")");
        const auto elapsed_ms = juce::Time::getMillisecondCounterHiRes() - started;

        // It waits a moment, not seconds, and the link still arrives.
        EXPECT_GE (elapsed_ms, (double) MESSAGE_THREAD_LOCK_WAIT_MS);
        // The wait is at least MESSAGE_THREAD_LOCK_WAIT_MS and well under three seconds; the log
        // line reports 250 ms.
        EXPECT_LT (elapsed_ms, 3000.0);
        EXPECT_EQ (urls.size(), 1);
        // Giving up leaves the list uncreated rather than written without the lock.
        EXPECT_FALSE (mimeapps_file().exists());
        EXPECT_EQ (log.lines_starting_with (FAILED_FILE_PREFIX),
                   juce::StringArray (FAILED_FILE_PREFIX + mimeapps_file().getFullPathName()
                                      + ": another start of the program held it for over 250 ms"));
    }

    // The lock was released at the block's end, so this start writes the list.
    start_handler ({});
    EXPECT_EQ (mimeapps_file().loadFileAsString(), juce::String ("[Default Applications]\n") + HANDLER_LINE + "\n");
}

TEST_F (URL_SCHEME_LINUX, LinkedMimeappsListIsUpdatedWhereItLivesAndStaysALink)
{
    // The real list lives elsewhere in the home; the config folder gets only a symbolic link to
    // it.
    const auto real_file = home.folder.getChildFile ("dotfiles/mimeapps.list");
    ASSERT_TRUE (real_file.getParentDirectory().createDirectory());
    ASSERT_TRUE (real_file.replaceWithText ("[Added Associations]\na=b;\n", false, false, nullptr));
    ASSERT_TRUE (config_folder().createDirectory());
    ASSERT_TRUE (real_file.createSymbolicLink (mimeapps_file(), false));

    start_handler ({});

    // Written through the link: the link remains and its target gains the group, rather than a new
    // file replacing the link.
    EXPECT_TRUE (mimeapps_file().isSymbolicLink());
    EXPECT_EQ (real_file.loadFileAsString(), juce::String ("[Added Associations]\na=b;\n\n[Default Applications]\n") + HANDLER_LINE + "\n");
}

TEST_F (URL_SCHEME_LINUX, MovedExecutableIsWrittenOnTheNextStart)
{
    // First a path with no reserved characters, then one with a space, which must replace the old
    // entry, quoted.
    start_handler ({}, juce::File ("/opt/old/Sonvella"));
    start_handler ({}, juce::File ("/home/me/New Place/Sonvella"));

    const auto entry = desktop_file().loadFileAsString();
    EXPECT_TRUE (entry.contains ("\nExec=\"/home/me/New Place/Sonvella\" %u\n")) << entry;
    EXPECT_FALSE (entry.contains ("/opt/old")) << entry;
    // After two starts the list still holds a single group and line.
    EXPECT_EQ (mimeapps_file().loadFileAsString(), juce::String ("[Default Applications]\n") + HANDLER_LINE + "\n");
}

TEST_F (URL_SCHEME_LINUX, UnwritableFileIsLoggedOnceAndTheStartupUrlStillArrives)
{
    // A folder variable naming a regular file: nothing can be made under it, even as root.
    const auto blocker = home.folder.getChildFile ("not_a_folder");
    // Any folder variable pointing here makes every path under it fail, since a regular file
    // cannot hold children.
    ASSERT_TRUE (blocker.replaceWithText ("x"));

    struct CASE_T
    {
        const char* variable;
        juce::String failed_path;
        juce::String reason;
        bool entry_written;
    };
    // Blocking the data folder loses only the desktop entry. Blocking the config folder loses only
    // the list, which fails on making the program's folder for its lock.
    const CASE_T cases[] = {
        { "XDG_DATA_HOME", blocker.getFullPathName() + "/applications/sonvella-url-handler.desktop", "it could not be replaced", false },
        { "XDG_CONFIG_HOME", blocker.getFullPathName() + "/mimeapps.list",
          "the program's folder " + blocker.getFullPathName() + "/Sonvella cannot be made for its lock", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.variable);
        // Both folders and variables are reset every time, because the previous case left one
        // variable naming the blocker.
        data_folder().deleteRecursively();
        config_folder().deleteRecursively();
        ::setenv ("XDG_DATA_HOME", data_folder().getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", config_folder().getFullPathName().toRawUTF8(), 1);
        ::setenv (c.variable, blocker.getFullPathName().toRawUTF8(), 1);

        test::LOG_CAPTURE_T log;
        const auto urls = start_handler (R"("/opt/sonvella/Sonvella" "sonvella://auth/google?code=abc")");

        EXPECT_EQ (urls, juce::StringArray ("sonvella://auth/google?code=abc"));
        // The order is fixed: the summary line, the file and its reason, then the redacted startup
        // link last.
        EXPECT_EQ (log.lines_starting_with ("[url_scheme] "),
                   juce::StringArray (FAILURE_LINE,
                                      FAILED_FILE_PREFIX + c.failed_path + ": " + c.reason,
                                      "[url_scheme] startup URL from argv: sonvella://auth/google?code=REDACTED"));
        // The other file is still written.
        EXPECT_EQ (desktop_file().existsAsFile(), c.entry_written);
        EXPECT_EQ (mimeapps_file().existsAsFile(), ! c.entry_written);
    }
}

TEST_F (URL_SCHEME_LINUX, UnsetEmptyOrRelativeFolderVariablesMeanTheHomeFolders)
{
    // The fallback locations under the home folder.
    const auto home_desktop_file = home.folder.getChildFile (".local/share/applications/sonvella-url-handler.desktop");
    const auto home_mimeapps_file = home.folder.getChildFile (".config/mimeapps.list");
    // Relative to the working folder, a relative value would land inside the home folder too.
    const auto previous_folder = juce::File::getCurrentWorkingDirectory();
    // With the home as working folder, a relative value used as given would create folders inside
    // the home, which the checks below catch.
    ASSERT_TRUE (home.folder.setAsCurrentWorkingDirectory());

    // Unset, empty, relative and tilde-prefixed values all fall back the same way.
    for (const char* value : { static_cast<const char*> (nullptr), "", "relative/folder", "~/folder" })
    {
        SCOPED_TRACE (value == nullptr ? "unset" : value);
        home_desktop_file.deleteFile();
        home_mimeapps_file.deleteFile();

        for (const char* variable : { "XDG_DATA_HOME", "XDG_CONFIG_HOME" })
        {
            if (value == nullptr)
                ::unsetenv (variable);
            else
                ::setenv (variable, value, 1);
        }

        start_handler ({});

        EXPECT_TRUE (home_desktop_file.existsAsFile());
        EXPECT_TRUE (home_mimeapps_file.existsAsFile());
        // "folder" would appear if ~/folder were expanded to the home; "relative" would appear if
        // the relative value were used from the working folder.
        EXPECT_FALSE (home.folder.getChildFile ("folder").exists());
        EXPECT_FALSE (home.folder.getChildFile ("relative").exists());
    }

    // Restores the working folder for later tests.
    previous_folder.setAsCurrentWorkingDirectory();
}

TEST_F (URL_SCHEME_LINUX, PlatformHandlerRegistersThisExecutable)
{
    // The factory's handler must be the Linux type.
    auto handler = create_url_scheme_handler();
    ASSERT_NE (dynamic_cast<URL_SCHEME_HANDLER_LINUX_T*> (handler.get()), nullptr);

    int calls = 0;
    handler->start ([&calls] (const juce::String&) { ++calls; });

    // The test program is started without a link.
    EXPECT_EQ (calls, 0);
    // The entry must name the executable the test program actually runs from.
    const auto executable = read_running_executable();
    EXPECT_TRUE (executable.existsAsFile()) << executable.getFullPathName();
    // Quoted or not, as the path's characters ask (covered above).
    const auto path = executable.getFullPathName();
    const auto entry = desktop_file().loadFileAsString();
    EXPECT_TRUE (entry.contains ("\nExec=" + path + " %u\n") || entry.contains ("\nExec=\"" + path + "\" %u\n")) << entry;
}

TEST_F (URL_SCHEME_LINUX, UnknownExecutableRegistersNoEntryAndIsLogged)
{
    test::LOG_CAPTURE_T log;
    // An empty File: the program's own path is unknown.
    const auto urls = start_handler (R"("Sonvella" "sonvella://auth/google?code=abc")", juce::File());

    // No desktop entry is written, yet the link is still delivered, and the failure is logged
    // before it.
    EXPECT_FALSE (desktop_file().exists());
    EXPECT_EQ (urls, juce::StringArray ("sonvella://auth/google?code=abc"));
    EXPECT_EQ (log.lines_starting_with ("[url_scheme] "),
               juce::StringArray (FAILURE_LINE,
                                  FAILED_FILE_PREFIX + desktop_file().getFullPathName() + ": the program's own path is unknown",
                                  "[url_scheme] startup URL from argv: sonvella://auth/google?code=REDACTED"));
}
} // namespace sonvella
