// The home folder and the XDG base folders for every shape of HOME, XDG_DATA_HOME and
// XDG_CONFIG_HOME: unset, empty, relative, not UTF-8 text, with "." or ".." components or doubled
// slashes, sound; and the folder of the program's own files.
#include "base/files/home_folder.h"

#include "support/log_capture.h"
#include "support/scoped_variable.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace sonvella
{
TEST (HOME_FOLDER, EveryShapeOfHomeGivesTheFolderOrSaysWhyNot)
{
    test::TEMP_HOME_T home;
    const auto own = home.folder.getFullPathName().toStdString();
    const auto* account = ::getpwuid (::getuid());
    ASSERT_NE (account, nullptr);

    struct CASE_T
    {
        const char* name;
        std::optional<std::string> value;
        // The folder's path, or "" for none.
        std::string folder;
        juce::String problem;
    };

    const CASE_T cases[] = {
        { "an absolute path", own, own, "" },
        { "an absolute UTF-8 path", own + "/jos\xc3\xa9", own + "/jos\xc3\xa9", "" },
        // Unset: the account's home, as the framework and the desktop's libraries take it.
        { "unset", std::nullopt, account->pw_dir, "" },
        { "empty", std::string(), "", "HOME is empty" },
        { "relative", std::string ("relative/home"), "", "HOME is relative" },
        // Latin-1: read as UTF-8 it names another folder.
        { "Latin-1", own + "/jos\xe9", "", "HOME is not UTF-8 text" },
        { "an overlong slash", own + "/a\xc0\xaf"
                                     "b",
          "", "HOME is not UTF-8 text" },
        // The framework takes "." and ".." out by the text and joins doubled slashes, before the
        // kernel reads the path: "/./." and "/../" would be the working folder, "/../~" expands
        // "~" with HOME for ever, and "a//../y" is "y" to the kernel but "a/y" to the framework.
        { "the root's dots", std::string ("/./."), "", "HOME has a . or .. component" },
        { "a way to the working folder", std::string ("/../"), "", "HOME has a . or .. component" },
        { "a tilde behind dots", std::string ("/../~"), "", "HOME has a . or .. component" },
        { "a dot inside", own + "/a/./b", "", "HOME has a . or .. component" },
        { "dots at the end", own + "/a/..", "", "HOME has a . or .. component" },
        { "doubled slashes", own + "//a//../y", "", "HOME has doubled slashes" },
        // What the framework keeps as it is: names that only begin with a dot or hold a tilde,
        // and one slash at the end.
        { "dotted names", own + "/.a/..b/...", own + "/.a/..b/...", "" },
        { "a tilde in a name", own + "/~", own + "/~", "" },
        { "a trailing slash", own + "/", own, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        test::SCOPED_VARIABLE_T variable ("HOME", c.value);

        EXPECT_EQ (user_home_folder().getFullPathName().toStdString(), c.folder);
        EXPECT_EQ (home_folder_problem(), c.problem);
        EXPECT_EQ (user_app_data_directory().getFullPathName().isEmpty(), c.folder.empty());
    }
}

// Only the stand-alone program edits its environment, as it starts: a HOME the framework or the
// desktop's libraries would read as another folder goes, and the program still says why it has no
// home folder. The look-ups themselves (above) never edit it.
TEST (HOME_FOLDER, TheStandAloneProgramTakesOutOnlyAHomeItsLibrariesWouldMisread)
{
    test::TEMP_HOME_T home;
    const auto own = home.folder.getFullPathName().toStdString();

    struct CASE_T
    {
        const char* name;
        std::string value;
        bool taken_out;
        juce::String problem;
    };

    // What was taken out is remembered for the rest of the process: the cases that keep HOME first.
    const CASE_T cases[] = {
        { "sound", own, false, "" },
        { "not UTF-8 text, a real folder to the libraries", own + "/jos\xe9", false, "HOME is not UTF-8 text" },
        { "doubled slashes", own + "//a", true, "HOME has doubled slashes" },
        { "empty", std::string(), true, "HOME is empty" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        test::SCOPED_VARIABLE_T variable ("HOME", c.value);

        take_unsound_home_out_of_environment();

        EXPECT_EQ (std::getenv ("HOME") == nullptr, c.taken_out);
        EXPECT_EQ (home_folder_problem(), c.problem);
    }
}

TEST (HOME_FOLDER, XdgFoldersTakeOnlySoundValuesAndSayOnceWhenOneIsNotText)
{
    test::TEMP_HOME_T home;
    const auto own = home.folder.getFullPathName().toStdString();
    test::LOG_CAPTURE_T log;

    struct CASE_T
    {
        const char* name;
        std::optional<std::string> value;
        std::string folder;
    };

    const CASE_T cases[] = {
        { "unset", std::nullopt, own + "/.local/share" },
        { "empty", std::string(), own + "/.local/share" },
        { "relative", std::string ("data"), own + "/.local/share" },
        { "absolute", std::string ("/srv/data"), "/srv/data" },
        { "Latin-1", std::string ("/srv/d\xe9j\xe0"), own + "/.local/share" },
        { "Latin-1 again", std::string ("/srv/\xe9t\xe9"), own + "/.local/share" },
        // The framework takes ".." out by the text, the kernel after following a link, and the
        // framework reads the second as /srv/a/data where the kernel reads /srv/data.
        { "dots", std::string ("/srv/../data"), own + "/.local/share" },
        { "doubled slashes", std::string ("/srv//a/../data"), own + "/.local/share" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        test::SCOPED_VARIABLE_T variable ("XDG_DATA_HOME", c.value);
        EXPECT_EQ (xdg_base_folder ("XDG_DATA_HOME", ".local/share").getFullPathName().toStdString(), c.folder);
    }

    // The unusable value is said once for the variable, however often it is read.
    EXPECT_EQ (log.lines(), juce::StringArray ("[boot] XDG_DATA_HOME is not UTF-8 text; ~/.local/share is used instead"));

    // Without a home folder an unusable variable names no folder at all.
    test::SCOPED_VARIABLE_T no_home ("HOME", std::string());
    test::SCOPED_VARIABLE_T variable ("XDG_CONFIG_HOME", std::string ("/srv/\xe9"));
    EXPECT_EQ (xdg_base_folder ("XDG_CONFIG_HOME", ".config").getFullPathName(), "");
    EXPECT_EQ (log.lines().size(), 2);
}

TEST (HOME_FOLDER, TheProgramsFilesFollowXdgConfigHomeAndNeverTheWorkingFolder)
{
    test::TEMP_HOME_T home;
    test::LOG_CAPTURE_T log;
    const auto own_config = home.folder.getChildFile (".config").getFullPathName();
    const auto elsewhere = home.folder.getChildFile ("elsewhere").getFullPathName();
    const auto working_folder = juce::File::getCurrentWorkingDirectory().getFullPathName();

    struct CASE_T
    {
        const char* name;
        std::optional<std::string> value;
        juce::String folder;
        // Where earlier versions kept the same files, when that is another folder.
        juce::String earlier;
    };

    const CASE_T cases[] = {
        { "unset", std::nullopt, own_config, "" },
        { "another folder", elsewhere.toStdString(), elsewhere, own_config },
        // The framework would read this one as the working folder.
        { "a way to the working folder", std::string ("/../"), own_config, "" },
        { "dots", std::string ("/./."), own_config, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        test::SCOPED_VARIABLE_T variable ("XDG_CONFIG_HOME", c.value);
        EXPECT_EQ (user_app_data_directory().getFullPathName(), c.folder);
        EXPECT_NE (user_app_data_directory().getFullPathName(), working_folder);
        EXPECT_EQ (earlier_app_data_directory().getFullPathName(), c.earlier);
    }

    EXPECT_EQ (log.lines(), juce::StringArray ("[boot] XDG_CONFIG_HOME has a . or .. component; ~/.config is used instead"));

    // A HOME the framework would misread is no home at all, so it never reaches the framework's
    // own look-up either.
    test::SCOPED_VARIABLE_T no_home ("HOME", std::string ("/../~"));
    EXPECT_EQ (user_app_data_directory().getFullPathName(), "");
    EXPECT_EQ (earlier_app_data_directory().getFullPathName(), "");
}
} // namespace sonvella
