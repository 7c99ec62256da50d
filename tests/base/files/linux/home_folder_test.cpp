// The home folder and the XDG base folders for every shape of HOME, XDG_DATA_HOME and
// XDG_CONFIG_HOME: unset, empty, relative, not UTF-8 text, sound.
#include "base/files/home_folder.h"

#include "support/log_capture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace sonvella
{
namespace
{
// Sets (or with nullopt removes) an environment variable for the life of the object.
class SCOPED_VARIABLE_T
{
public:
    SCOPED_VARIABLE_T (const char* variable_name, const std::optional<std::string>& value)
        : name (variable_name)
    {
        if (const auto* old = std::getenv (name))
            previous = old;

        set (value);
    }

    ~SCOPED_VARIABLE_T() { set (previous); }

    SCOPED_VARIABLE_T (const SCOPED_VARIABLE_T&) = delete;
    SCOPED_VARIABLE_T& operator= (const SCOPED_VARIABLE_T&) = delete;

private:
    void set (const std::optional<std::string>& value) const
    {
        if (value)
            ::setenv (name, value->c_str(), 1);
        else
            ::unsetenv (name);
    }

    const char* name;
    std::optional<std::string> previous;
};
} // namespace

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
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SCOPED_VARIABLE_T variable ("HOME", c.value);

        EXPECT_EQ (user_home_folder().getFullPathName().toStdString(), c.folder);
        EXPECT_EQ (home_folder_problem(), c.problem);
        EXPECT_EQ (user_app_data_directory().getFullPathName().isEmpty(), c.folder.empty());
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
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SCOPED_VARIABLE_T variable ("XDG_DATA_HOME", c.value);
        EXPECT_EQ (xdg_base_folder ("XDG_DATA_HOME", ".local/share").getFullPathName().toStdString(), c.folder);
    }

    // The unusable value is said once for the variable, however often it is read.
    EXPECT_EQ (log.lines(), juce::StringArray ("[boot] XDG_DATA_HOME is not UTF-8 text; ~/.local/share is used instead"));

    // Without a home folder an unusable variable names no folder at all.
    SCOPED_VARIABLE_T no_home ("HOME", std::string());
    SCOPED_VARIABLE_T variable ("XDG_CONFIG_HOME", std::string ("/srv/\xe9"));
    EXPECT_EQ (xdg_base_folder ("XDG_CONFIG_HOME", ".config").getFullPathName(), "");
    EXPECT_EQ (log.lines().size(), 2);
}
} // namespace sonvella
