// The stored session's token in the desktop's keyring: gnome-keyring-daemon, unlocked, on a session
// bus of the test's own, where the stand-alone program and a plug-in's host (another process) both
// find it; and the session file as before where no Secret Service answers.
#include "backend/auth/auth_session.h"

#include "support/child_test_run.h"
#include "support/juce_printers.h"
#include "support/log_capture.h"
#include "support/message_loop.h"
#include "support/scoped_variable.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <dbus/dbus.h>
#include <sys/stat.h>

#include <memory>
#include <optional>

namespace sonvella
{
namespace
{
constexpr const char* MOVED_LINE = "[auth] access token moved into the keyring; the session file keeps the rest";
constexpr const char* NO_KEYRING_LINE = "[auth] no keyring for the access token (";

// A session bus of the test's own that starts no service on demand (its configuration names no
// service folder), with gnome-keyring-daemon on it when asked for: its login keyring is made and
// unlocked with a password on its standard input, in a home of its own.
class SESSION_BUS_T
{
public:
    explicit SESSION_BUS_T (bool with_keyring)
    {
        folder.createDirectory();
        const auto configuration = folder.getChildFile ("bus.conf");
        configuration.replaceWithText (R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)" + folder.getChildFile ("bus").getFullPathName()
                                       + R"(</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");

        // The daemon prints its address once it takes connections (or ends, printing nothing).
        bus.start (juce::StringArray { "dbus-daemon", "--config-file=" + configuration.getFullPathName(), "--nofork", "--print-address" },
                   juce::ChildProcess::wantStdOut);

        for (char printed = 0; bus.readProcessOutput (&printed, 1) == 1 && printed != '\n';)
            address += juce::String::charToString (printed);

        if (address.isEmpty() || ! with_keyring)
            return;

        const auto keyring_home = folder.getChildFile ("keyring-home");
        const auto runtime = folder.getChildFile ("runtime");
        keyring_home.createDirectory();
        runtime.createDirectory();
        ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);
        const auto password = folder.getChildFile ("password");
        password.replaceWithText ("test-password");

        const test::SCOPED_VARIABLE_T bus_address ("DBUS_SESSION_BUS_ADDRESS", address.toStdString());
        const test::SCOPED_VARIABLE_T home ("HOME", keyring_home.getFullPathName().toStdString());
        const test::SCOPED_VARIABLE_T runtime_folder ("XDG_RUNTIME_DIR", runtime.getFullPathName().toStdString());
        keyring.start (juce::StringArray { "sh", "-c", "exec gnome-keyring-daemon --foreground --unlock --components=secrets < \"$0\"",
                                           password.getFullPathName() },
                       0);
    }

    ~SESSION_BUS_T()
    {
        keyring.kill();
        bus.kill();
        folder.deleteRecursively();
    }

    // True once a Secret Service owns its name on the bus.
    bool has_secret_service() const
    {
        DBusError error;
        dbus_error_init (&error);
        auto* connection = dbus_connection_open_private (address.toRawUTF8(), &error);
        auto owned = false;

        if (connection != nullptr && dbus_bus_register (connection, &error))
            owned = dbus_bus_name_has_owner (connection, "org.freedesktop.secrets", &error);

        if (connection != nullptr)
        {
            dbus_connection_close (connection);
            dbus_connection_unref (connection);
        }

        dbus_error_free (&error);
        return owned;
    }

    // What secret-tool, another client of the keyring, prints for `arguments` on this bus.
    juce::String secret_tool (const juce::StringArray& arguments) const
    {
        const test::SCOPED_VARIABLE_T bus_address ("DBUS_SESSION_BUS_ADDRESS", address.toStdString());
        juce::StringArray command { "secret-tool" };
        command.addArray (arguments);
        juce::ChildProcess tool;

        if (! tool.start (command, juce::ChildProcess::wantStdOut))
            return "(secret-tool did not start)";

        return tool.readAllProcessOutput();
    }

    juce::String address;

private:
    juce::File folder { juce::File::createTempFile ("sonvella_keyring_bus") };
    juce::ChildProcess bus, keyring;
};

juce::String stored_token_in (const SESSION_BUS_T& bus, const char* account)
{
    return bus.secret_tool ({ "lookup", "application", "sonvella", "account", account });
}

juce::var session_file_json()
{
    return juce::JSON::parse (session_file().loadFileAsString());
}

mode_t mode_of (const juce::File& file)
{
    struct stat status
    {
    };
    ::stat (file.getFullPathName().toRawUTF8(), &status);
    return status.st_mode & 07777;
}

// The token find_session_token hands over, as the view's resume asks for it.
KEYRING_ANSWER_T token_found()
{
    auto answer = std::make_shared<std::optional<KEYRING_ANSWER_T>>();
    find_session_token ([answer] (const KEYRING_ANSWER_T& found) { *answer = found; });
    EXPECT_TRUE (test::run_until ([answer] { return answer->has_value(); }, 30000));
    return answer->value_or (KEYRING_ANSWER_T {});
}
} // namespace

TEST (SESSION_KEYRING, TheTokenIsKeptInTheKeyringAndEveryProcessFindsIt)
{
    // A second process (a plug-in's host): it reads the session, finds its token in the keyring,
    // and clears it as the backend's refusal would.
    constexpr const char* SECOND_PROCESS = "SONVELLA_TEST_KEYRING_SECOND_PROCESS";

    if (const auto* value = test::child_run_value (SECOND_PROCESS))
    {
        const auto parts = juce::StringArray::fromLines (juce::String::fromUTF8 (value));
        const test::SCOPED_VARIABLE_T home ("HOME", parts[0].toStdString());
        const test::SCOPED_VARIABLE_T bus ("DBUS_SESSION_BUS_ADDRESS", parts[1].toStdString());

        const auto& session = auth_session();
        EXPECT_TRUE (session.token_in_keyring);
        EXPECT_TRUE (session.access_token.isEmpty());
        EXPECT_TRUE (session_is_valid (session));
        EXPECT_EQ (session.user_email, "ann@example.com");

        const auto found = token_found();
        EXPECT_EQ (found.outcome, KEYRING_DONE) << found.problem;
        EXPECT_EQ (found.token, "tok-k");
        EXPECT_EQ (auth_session().access_token, "tok-k");

        clear_session (auth_session(), "tok-k");
        EXPECT_TRUE (auth_session().access_token.isEmpty());
        EXPECT_TRUE (test::run_until ([] { return ! session_file().exists(); }, 30000));
        auth_session() = {};
        return;
    }

    SESSION_BUS_T bus (true);
    ASSERT_TRUE (test::run_until ([&bus] { return bus.has_secret_service(); }, 30000)) << "gnome-keyring-daemon did not start";
    test::TEMP_HOME_T home;
    const test::SCOPED_VARIABLE_T address ("DBUS_SESSION_BUS_ADDRESS", bus.address.toStdString());
    test::LOG_CAPTURE_T log;
    const auto expiry = juce::Time::currentTimeMillis() + 24LL * 3600 * 1000;
    const auto moved_count = [&log] (int count) {
        return test::run_until ([&log, count] { return log.count_starting_with (MOVED_LINE) == count; }, 30000);
    };

    // Stored: the token in the keyring; the file keeps the rest and the marker, and reads as no
    // session where the marker means nothing (an earlier version: one sign-in, no crash).
    ASSERT_TRUE (save_session (auth_session(), "tok-k", "ann@example.com", "beta", expiry));
    ASSERT_TRUE (moved_count (1)) << log.lines().joinIntoString ("\n");
    EXPECT_EQ (stored_token_in (bus, "ann@example.com"), "tok-k");
    const auto json = session_file_json();
    EXPECT_FALSE (session_file().loadFileAsString().contains ("tok-k"));
    EXPECT_EQ (json["access_token"].toString(), "");
    EXPECT_EQ (json["user_email"].toString(), "ann@example.com");
    EXPECT_EQ (json["user_role"].toString(), "beta");
    EXPECT_EQ (juce::Time::fromISO8601 (json["expires_at_iso"].toString()).toMilliseconds(), expiry);
    EXPECT_EQ (json["access_token_in"].toString(), "keyring");
    EXPECT_EQ (mode_of (session_file()), (mode_t) 0600);

    // Another process reads it from the keyring, and clearing it there takes the item and the file.
    test::expect_child_runs_pass (SECOND_PROCESS, { (home.folder.getFullPathName() + "\n" + bus.address).toRawUTF8() });
    EXPECT_FALSE (session_file().exists());
    EXPECT_EQ (stored_token_in (bus, "ann@example.com"), "");

    // A session an earlier version stored in the file moves into the keyring on first use.
    ASSERT_TRUE (session_file().replaceWithText (
        R"({"access_token":"tok-file","user_email":"ann@example.com","user_role":"beta","expires_at_iso":""})"));
    AUTH_SESSION_T loaded;
    load_session (loaded);
    EXPECT_EQ (loaded.access_token, "tok-file");
    ASSERT_TRUE (moved_count (2));
    EXPECT_EQ (stored_token_in (bus, "ann@example.com"), "tok-file");
    EXPECT_EQ (session_file_json()["access_token_in"].toString(), "keyring");

    // Another account's sign-in leaves one item, its own.
    ASSERT_TRUE (save_session (auth_session(), "tok-bob", "bob@example.com", "admin", expiry));
    ASSERT_TRUE (moved_count (3));
    EXPECT_EQ (stored_token_in (bus, "bob@example.com"), "tok-bob");
    EXPECT_EQ (stored_token_in (bus, "ann@example.com"), "");

    // A token this process refused goes from the keyring and the file; a session that reads its
    // token from the keyring finds it first.
    load_session (auth_session());
    EXPECT_TRUE (auth_session().token_in_keyring);
    EXPECT_EQ (token_found().token, "tok-bob");
    clear_session (auth_session(), "tok-bob");
    EXPECT_TRUE (test::run_until ([] { return ! session_file().exists(); }, 30000));
    EXPECT_EQ (stored_token_in (bus, "bob@example.com"), "");
    EXPECT_EQ (log.count_starting_with (NO_KEYRING_LINE), 0);
    auth_session() = {};
}

// No session bus at all, or one without a Secret Service: the token stays in the 0600 file, said
// once; a session file that marks the keyring cannot have its token read, and says why.
TEST (SESSION_KEYRING, WithoutASecretServiceTheTokenStaysInTheFile)
{
    constexpr const char* CASE = "SONVELLA_TEST_KEYRING_MISSING";
    const auto* which = test::child_run_value (CASE);

    if (which == nullptr)
        return test::expect_child_runs_pass (CASE, { "no session bus", "no Secret Service on the bus" });

    std::unique_ptr<SESSION_BUS_T> bus;
    std::optional<test::SCOPED_VARIABLE_T> address;

    if (juce::String (which) != "no session bus")
    {
        bus = std::make_unique<SESSION_BUS_T> (false);
        ASSERT_TRUE (bus->address.isNotEmpty());
        address.emplace ("DBUS_SESSION_BUS_ADDRESS", bus->address.toStdString());
    }

    test::LOG_CAPTURE_T log;
    const auto problem = juce::String (which) == "no session bus" ? "no session bus"
                                                                  : "no Secret Service on the session bus (OpenSession: org.freedesktop.DBus.Error.ServiceUnknown";

    ASSERT_TRUE (save_session (auth_session(), "tok", "ann@example.com", "beta", 0));
    ASSERT_TRUE (test::run_until ([&log] { return log.count_starting_with (NO_KEYRING_LINE) > 0; }, 30000));
    EXPECT_TRUE (log.lines_starting_with (NO_KEYRING_LINE)[0].startsWith (NO_KEYRING_LINE + juce::String (problem)))
        << log.lines_starting_with (NO_KEYRING_LINE)[0];
    EXPECT_TRUE (log.lines_starting_with (NO_KEYRING_LINE)[0].endsWith ("; it stays in the session file, readable by this user only"));

    // Said once; the file is as it always was.
    ASSERT_TRUE (save_session (auth_session(), "tok-2", "ann@example.com", "beta", 0));
    AUTH_SESSION_T loaded;
    load_session (loaded);
    EXPECT_EQ (loaded.access_token, "tok-2");
    EXPECT_FALSE (loaded.token_in_keyring);
    EXPECT_EQ (mode_of (session_file()), (mode_t) 0600);
    EXPECT_EQ (log.count_starting_with (NO_KEYRING_LINE), 1);
    EXPECT_EQ (log.count_starting_with (MOVED_LINE), 0);

    // A file that says its token is in a keyring that is not there: the session is kept, unchecked.
    ASSERT_TRUE (session_file().replaceWithText (R"({"access_token":"","user_email":"ann@example.com","access_token_in":"keyring"})"));
    load_session (auth_session());
    EXPECT_TRUE (session_is_valid (auth_session()));
    const auto found = token_found();
    EXPECT_EQ (found.outcome, KEYRING_UNAVAILABLE);
    EXPECT_TRUE (found.problem.startsWith (problem)) << found.problem;
    EXPECT_TRUE (session_file().exists());
    auth_session() = {};
}
} // namespace sonvella
