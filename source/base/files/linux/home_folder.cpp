#include "base/files/home_folder.h"

#include "base/log/file_log.h"
#include "base/text/strict_text.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sonvella
{
namespace
{
// Why a path from outside (a variable, the password database) cannot name a folder of ours:
// empty, relative, or bytes that are not UTF-8 text. The framework reads the latter leniently, so
// every path made from it would name another file. Empty when the path is sound.
juce::String path_problem (const char* name, const char* value)
{
    if (value[0] == 0)
        return juce::String (name) + " is empty";

    if (value[0] != '/')
        return juce::String (name) + " is relative";

    if (! is_strict_utf8 (value, std::strlen (value)))
        return juce::String (name) + " is " + NOT_STRICT_UTF8;

    return {};
}

// Libraries of the program, and programs they start (JUCE asks gsettings about the desktop, which
// keeps a cache under ~/.cache), read a relative or empty HOME against the working folder or "/".
// Such a HOME is taken out of the environment before anything runs: they then fall back to the
// user's entry in the password database, a real home, while the program itself places no file;
// what HOME held is kept here. A HOME that is not UTF-8 stays: it names a real folder for the
// libraries, which take it as bytes.
const char* const removed_home_problem = []() -> const char* {
    const auto* home = std::getenv ("HOME");

    if (home == nullptr || home[0] == '/')
        return nullptr;

    const auto* problem = home[0] == 0 ? "HOME is empty" : "HOME is relative";
    ::unsetenv ("HOME");
    return problem;
}();

// The account's home as the password database has it; nothing when it has no entry.
std::optional<std::string> password_database_home()
{
    const auto suggested = ::sysconf (_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer ((size_t) (suggested > 0 ? suggested : 16384));

    for (;;)
    {
        passwd entry {};
        passwd* found = nullptr;
        const auto failed = ::getpwuid_r (::getuid(), &entry, buffer.data(), buffer.size(), &found);

        if (failed == ERANGE && buffer.size() < 1024 * 1024)
        {
            buffer.resize (buffer.size() * 2);
            continue;
        }

        if (failed != 0 || found == nullptr || entry.pw_dir == nullptr)
            return std::nullopt;

        return std::string (entry.pw_dir);
    }
}

struct HOME_T
{
    juce::File folder;
    juce::String problem;
};

// Read anew at every call: HOME may change while the program runs (tests change it).
HOME_T find_home()
{
    if (const auto* home = std::getenv ("HOME"))
    {
        if (const auto problem = path_problem ("HOME", home); problem.isNotEmpty())
            return { {}, problem };

        return { juce::File (juce::String::fromUTF8 (home)), {} };
    }

    if (removed_home_problem != nullptr)
        return { {}, removed_home_problem };

    const auto entry = password_database_home();

    if (! entry)
        return { {}, "HOME is unset and the password database has no entry for this account" };

    if (const auto problem = path_problem ("HOME is unset and the password database's home", entry->c_str()); problem.isNotEmpty())
        return { {}, problem };

    return { juce::File (juce::String::fromUTF8 (entry->c_str())), {} };
}
} // namespace

// JUCE's own look-up would take "/" for an empty HOME and the working folder for a relative one,
// and reads a HOME that is not UTF-8 as another path; none of them is where this user's files
// belong.
juce::File user_home_folder()
{
    return find_home().folder;
}

juce::String home_folder_problem()
{
    return find_home().problem;
}

juce::File user_app_data_directory()
{
    if (user_home_folder().getFullPathName().isEmpty())
        return {};

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File xdg_base_folder (const char* variable, const char* fallback)
{
    const auto* value = std::getenv (variable);

    if (value != nullptr && value[0] == '/')
    {
        if (is_strict_utf8 (value, std::strlen (value)))
            return juce::File (juce::String::fromUTF8 (value));

        // The base-directory rules ignore an unusable value; this one would otherwise name another
        // folder than the user's, silently.
        static std::mutex lock;
        static std::set<std::string> said;
        const std::lock_guard<std::mutex> hold (lock);

        if (said.insert (variable).second)
            log_line (juce::String ("[boot] ") + variable + " is " + NOT_STRICT_UTF8 + "; ~/" + fallback + " is used instead");
    }

    const auto home = user_home_folder();

    if (home.getFullPathName().isEmpty())
        return {};

    return home.getChildFile (fallback);
}
} // namespace sonvella
