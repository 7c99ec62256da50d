/*
 * Implements the keyring calls over the Secret Service D-Bus API. Each public call builds its own
 * SECRET_SERVICE_T, which opens a private session-bus connection and a transfer session; the call
 * then finds the default collection or searches items by attributes, unlocks what is locked
 * (showing the desktop's prompt only when allowed), and writes or reads the secret. The service's
 * `problem` string carries errors: every failing step sets it, and the public function returns it
 * inside KEYRING_UNAVAILABLE. The connection closes when the service object leaves scope, so
 * nothing is kept between calls.
 */
#include "backend/auth/keyring.h"

#include "base/text/strict_text.h"

#include <dbus/dbus.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// The Secret Service API spoken over libdbus, which the program links already (the screen-reader
// bridge): no GLib. The secret crosses the session bus in the "plain" transfer: that bus is a
// socket only this user may connect to, and every process of the user may ask the keyring for the
// item all the same once it is unlocked.
namespace sonvella
{
namespace
{
constexpr const char* SERVICE = "org.freedesktop.secrets";
constexpr const char* SERVICE_PATH = "/org/freedesktop/secrets";
constexpr const char* SERVICE_INTERFACE = "org.freedesktop.Secret.Service";
constexpr const char* COLLECTION_INTERFACE = "org.freedesktop.Secret.Collection";
constexpr const char* ITEM_INTERFACE = "org.freedesktop.Secret.Item";
constexpr const char* PROMPT_INTERFACE = "org.freedesktop.Secret.Prompt";
// The Secret Service answers "/" for "no object": no prompt needed, no alias set, no item created.
constexpr const char* NO_OBJECT = "/";
// Long enough for the bus to start the keyring daemon on the first call.
constexpr int CALL_TIMEOUT_MS = 10000;

// The reply and request pointers release their message reference through this on every return
// path, so early returns leak nothing.
struct MESSAGE_DELETER_T
{
    void operator() (DBusMessage* message) const { dbus_message_unref (message); }
};
using MESSAGE_PTR_T = std::unique_ptr<DBusMessage, MESSAGE_DELETER_T>;

// The session bus's address: the variable, or the per-user bus socket where there is one. Never
// the X11 autolaunch libdbus falls back to, which would start a bus of its own.
juce::String session_bus_address()
{
    // A variable that is set but empty counts as unset.
    if (const auto* address = std::getenv ("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && address[0] != 0)
        return juce::String::fromUTF8 (address);

    const auto* runtime = std::getenv ("XDG_RUNTIME_DIR");
    struct stat socket_status
    {
    };

    // Only an absolute runtime folder is tried, and the path must exist as a socket:
    // XDG_RUNTIME_DIR=/run/user/1000 gives "unix:path=/run/user/1000/bus".
    if (runtime != nullptr && runtime[0] == '/')
    {
        const auto socket = juce::String::fromUTF8 (runtime) + "/bus";

        if (::stat (socket.toRawUTF8(), &socket_status) == 0 && S_ISSOCK (socket_status.st_mode))
            return "unix:path=" + socket;
    }

    // Empty means no bus; callers report it as "no session bus".
    return {};
}

KEYRING_ANSWER_T unavailable (const juce::String& problem)
{
    return { KEYRING_UNAVAILABLE, {}, problem };
}

void append_text (DBusMessageIter& iter, const char* text)
{
    // For strings libdbus takes the address of the `const char*`, not the characters, hence
    // `&text`.
    dbus_message_iter_append_basic (&iter, DBUS_TYPE_STRING, &text);
}

void append_path (DBusMessageIter& iter, const char* path)
{
    dbus_message_iter_append_basic (&iter, DBUS_TYPE_OBJECT_PATH, &path);
}

// The attributes that find the program's items: a{ss}; an empty account leaves it out (every item
// of the program).
void append_attributes (DBusMessageIter& iter, const juce::String& account)
{
    DBusMessageIter array;
    dbus_message_iter_open_container (&iter, DBUS_TYPE_ARRAY, "{ss}", &array);

    const auto add = [&array] (const char* name, const char* value) {
        DBusMessageIter entry;
        dbus_message_iter_open_container (&array, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        append_text (entry, name);
        append_text (entry, value);
        dbus_message_iter_close_container (&array, &entry);
    };

    // The application attribute is always present, so a search with an empty account matches every
    // item of the program and no one else's.
    add ("application", KEYRING_APPLICATION);

    if (account.isNotEmpty())
        add ("account", account.toRawUTF8());

    dbus_message_iter_close_container (&iter, &array);
}

// Object paths from an "ao" argument at `iter`.
std::vector<std::string> read_paths (DBusMessageIter& iter)
{
    std::vector<std::string> paths;

    // A reply of another shape reads as no paths rather than failing.
    if (dbus_message_iter_get_arg_type (&iter) != DBUS_TYPE_ARRAY)
        return paths;

    DBusMessageIter array;
    dbus_message_iter_recurse (&iter, &array);

    while (dbus_message_iter_get_arg_type (&array) == DBUS_TYPE_OBJECT_PATH)
    {
        const char* path = nullptr;
        dbus_message_iter_get_basic (&array, &path);
        // The string belongs to the reply message, so it is copied before the reply is released.
        paths.emplace_back (path);
        dbus_message_iter_next (&array);
    }

    return paths;
}

std::string read_path (DBusMessageIter& iter)
{
    // Empty for any other type; callers treat empty the same as "/".
    if (dbus_message_iter_get_arg_type (&iter) != DBUS_TYPE_OBJECT_PATH)
        return {};

    const char* path = nullptr;
    dbus_message_iter_get_basic (&iter, &path);
    return path;
}

// One private connection to the session bus with a plain Secret Service session on it, for one
// keyring call.
class SECRET_SERVICE_T
{
public:
    SECRET_SERVICE_T()
    {
        const auto address = session_bus_address();

        if (address.isEmpty())
        {
            problem = "no session bus";
            return;
        }

        DBusError error;
        dbus_error_init (&error);
        // A private connection is owned by this object alone and must be closed by it (close()),
        // unlike libdbus's shared ones.
        connection = dbus_connection_open_private (address.toRawUTF8(), &error);

        // Registering (the bus's Hello) is needed before method calls through the bus; on failure
        // the connection is closed so the check below reports the error.
        if (connection != nullptr && ! dbus_bus_register (connection, &error))
        {
            close();
        }

        if (connection == nullptr)
        {
            problem = "the session bus could not be reached (" + error_text (error) + ")";
            dbus_error_free (&error);
            return;
        }

        // Keeps a dropped bus from ending the whole process.
        dbus_connection_set_exit_on_disconnect (connection, FALSE);

        // OpenSession ("plain", <"">) -> (v output, o session)
        auto request = method (SERVICE_PATH, SERVICE_INTERFACE, "OpenSession");
        DBusMessageIter iter, variant;
        dbus_message_iter_init_append (request.get(), &iter);
        append_text (iter, "plain");
        // The "plain" algorithm takes an empty string as input, wrapped in a variant as
        // OpenSession requires.
        dbus_message_iter_open_container (&iter, DBUS_TYPE_VARIANT, "s", &variant);
        append_text (variant, "");
        dbus_message_iter_close_container (&iter, &variant);

        // On failure call() has already set the problem, so is_open() is false.
        const auto reply = call (request);

        if (reply == nullptr)
            return;

        dbus_message_iter_init (reply.get(), &iter);
        // The first output (a variant, unused for "plain") is skipped to reach the session path.
        dbus_message_iter_next (&iter);
        session = read_path (iter);

        if (session.empty())
            problem = "the Secret Service opened no session";
    }

    ~SECRET_SERVICE_T() { close(); }

    SECRET_SERVICE_T (const SECRET_SERVICE_T&) = delete;
    SECRET_SERVICE_T& operator= (const SECRET_SERVICE_T&) = delete;

    // True only while no step has failed; the public calls check it right after construction.
    bool is_open() const { return problem.isEmpty(); }

    MESSAGE_PTR_T method (const std::string& path, const char* interface, const char* member) const
    {
        // May be nullptr when out of memory; call() turns that into a problem.
        return MESSAGE_PTR_T (dbus_message_new_method_call (SERVICE, path.c_str(), interface, member));
    }

    // Sends `request` and waits for its reply; nullptr (with the problem set) for an error reply
    // or none in time.
    MESSAGE_PTR_T call (const MESSAGE_PTR_T& request)
    {
        if (request == nullptr)
        {
            problem = "out of memory";
            return nullptr;
        }

        DBusError error;
        dbus_error_init (&error);
        // Blocks for up to CALL_TIMEOUT_MS.
        MESSAGE_PTR_T reply (dbus_connection_send_with_reply_and_block (connection, request.get(), CALL_TIMEOUT_MS, &error));

        if (reply == nullptr)
        {
            // ServiceUnknown means nothing owns the secrets name and the bus could not start it;
            // any other error names the member that failed, as "(ReadAlias: name: message)".
            problem = (juce::String (dbus_error_is_set (&error) && std::strcmp (error.name, DBUS_ERROR_SERVICE_UNKNOWN) == 0
                                         ? "no Secret Service on the session bus ("
                                         : "the Secret Service failed (")
                       + dbus_message_get_member (request.get()) + ": " + error_text (error) + ")");
            dbus_error_free (&error);
        }

        return reply;
    }

    // The default collection's path; empty (with the problem set) when there is none.
    std::string default_collection()
    {
        auto request = method (SERVICE_PATH, SERVICE_INTERFACE, "ReadAlias");
        DBusMessageIter iter;
        dbus_message_iter_init_append (request.get(), &iter);
        append_text (iter, "default");
        const auto reply = call (request);

        if (reply == nullptr)
            return {};

        dbus_message_iter_init (reply.get(), &iter);
        auto path = read_path (iter);

        // "/" means no collection holds the "default" alias.
        if (path.empty() || path == NO_OBJECT)
        {
            problem = "the keyring has no default collection";
            return {};
        }

        return path;
    }

    // Unlocks `objects`, showing the desktop's prompt when one is needed and waiting up to
    // timeout_ms for its answer (0: no prompt). True when they are unlocked.
    bool unlock (const std::vector<std::string>& objects, int timeout_ms)
    {
        auto request = method (SERVICE_PATH, SERVICE_INTERFACE, "Unlock");
        DBusMessageIter iter, array;
        dbus_message_iter_init_append (request.get(), &iter);
        dbus_message_iter_open_container (&iter, DBUS_TYPE_ARRAY, "o", &array);

        for (const auto& object : objects)
            append_path (array, object.c_str());

        dbus_message_iter_close_container (&iter, &array);
        const auto reply = call (request);

        if (reply == nullptr)
            return false;

        dbus_message_iter_init (reply.get(), &iter);
        // The reply is (ao unlocked, o prompt).
        const auto unlocked = read_paths (iter);
        dbus_message_iter_next (&iter);
        const auto prompt = read_path (iter);

        // No prompt: the call succeeded only if every object came back unlocked; asked for one and
        // got none, the keyring stays locked.
        if (prompt.empty() || prompt == NO_OBJECT)
        {
            if (unlocked.size() < objects.size())
                problem = "the keyring stays locked";

            return unlocked.size() >= objects.size();
        }

        // A timeout of 0 (or less) never shows the prompt; the object counts as locked.
        if (timeout_ms <= 0)
        {
            problem = "the keyring is locked";
            return false;
        }

        return run_prompt (prompt, timeout_ms);
    }

    juce::String problem;
    std::string session;

private:
    static juce::String error_text (const DBusError& error)
    {
        if (! dbus_error_is_set (&error))
            return "no reply";

        return juce::String::fromUTF8 (error.name) + ": " + juce::String::fromUTF8 (error.message);
    }

    // Shows the prompt and waits for its Completed signal: true when the user went through with it.
    bool run_prompt (const std::string& prompt, int timeout_ms)
    {
        // The match rule goes in before Prompt is called, so a Completed signal sent at once is
        // already routed to this connection.
        const auto rule = "type='signal',interface='" + std::string (PROMPT_INTERFACE) + "',member='Completed',path='" + prompt + "'";
        dbus_bus_add_match (connection, rule.c_str(), nullptr);

        auto request = method (prompt, PROMPT_INTERFACE, "Prompt");
        DBusMessageIter iter;
        dbus_message_iter_init_append (request.get(), &iter);
        // The empty window id gives the prompt no parent window.
        append_text (iter, "");

        if (call (request) == nullptr)
            return false;

        // The deadline runs from the moment the prompt was accepted.
        const auto give_up_at = juce::Time::getMillisecondCounter() + (juce::uint32) timeout_ms;

        while (juce::Time::getMillisecondCounter() < give_up_at)
        {
            // Waits in 100 ms slices so the deadline is rechecked; false means the connection
            // dropped, which ends in the timeout problem below.
            if (! dbus_connection_read_write (connection, 100))
                break;

            // Every queued message is popped and released; those other than this prompt's
            // Completed are skipped.
            while (MESSAGE_PTR_T message { dbus_connection_pop_message (connection) })
            {
                if (! dbus_message_is_signal (message.get(), PROMPT_INTERFACE, "Completed")
                    || prompt != dbus_message_get_path (message.get()))
                    continue;

                // Starts as dismissed, so a Completed without its boolean counts as not unlocked.
                dbus_bool_t dismissed = TRUE;
                DBusMessageIter signal;

                if (dbus_message_iter_init (message.get(), &signal) && dbus_message_iter_get_arg_type (&signal) == DBUS_TYPE_BOOLEAN)
                    dbus_message_iter_get_basic (&signal, &dismissed);

                if (dismissed)
                    problem = "its user did not unlock the keyring";

                return ! dismissed;
            }
        }

        // Whole seconds: a timeout of 60000 reads "60 s"; a timeout under 1000 reads "0 s".
        problem = "the keyring was not unlocked within " + juce::String (timeout_ms / 1000) + " s";
        return false;
    }

    void close()
    {
        if (connection == nullptr)
            return;

        // libdbus requires a private connection to be closed before its last reference is dropped.
        dbus_connection_close (connection);
        dbus_connection_unref (connection);
        connection = nullptr;
    }

    DBusConnection* connection = nullptr;
};

// The program's items (of `account`, or all of them): the unlocked ones and the locked ones.
bool search_items (SECRET_SERVICE_T& service,
                   const juce::String& account,
                   std::vector<std::string>& unlocked,
                   std::vector<std::string>& locked)
{
    // SearchItems answers (ao unlocked, ao locked) for the attributes given.
    auto request = service.method (SERVICE_PATH, SERVICE_INTERFACE, "SearchItems");
    DBusMessageIter iter;
    dbus_message_iter_init_append (request.get(), &iter);
    append_attributes (iter, account);
    const auto reply = service.call (request);

    if (reply == nullptr)
        return false;

    dbus_message_iter_init (reply.get(), &iter);
    unlocked = read_paths (iter);
    dbus_message_iter_next (&iter);
    locked = read_paths (iter);
    return true;
}

// Deletes `items`. An item of a locked collection answers with a prompt to unlock it first, which
// nobody is shown: it stays.
bool delete_items (SECRET_SERVICE_T& service, const std::vector<std::string>& items)
{
    // Stops at the first failure; items deleted before it stay deleted.
    for (const auto& item : items)
        if (service.call (service.method (item, ITEM_INTERFACE, "Delete")) == nullptr)
            return false;

    return true;
}

// An account goes to the bus as text, which libdbus takes as UTF-8 only.
bool is_bus_text (const juce::String& text)
{
    // Checked before any connection is opened, so bad text never reaches libdbus.
    return is_strict_utf8 (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace

// Only looks for a bus address; it neither connects nor learns whether a Secret Service answers.
bool keyring_may_be_there (juce::String& problem)
{
    if (session_bus_address().isNotEmpty())
        return true;

    problem = "no session bus";
    return false;
}

KEYRING_ANSWER_T keyring_unlock (int timeout_ms)
{
    SECRET_SERVICE_T service;

    if (! service.is_open())
        return unavailable (service.problem);

    const auto collection = service.default_collection();

    // An empty collection means default_collection() has set the problem already.
    if (collection.empty() || ! service.unlock ({ collection }, timeout_ms))
        return unavailable (service.problem);

    return { KEYRING_DONE, {}, {} };
}

KEYRING_ANSWER_T keyring_store_token (const juce::String& account, const juce::String& token)
{
    // Same check as for reading, before any bus work.
    if (! is_bus_text (account))
        return unavailable ("the account is not UTF-8 text");

    SECRET_SERVICE_T service;

    if (! service.is_open())
        return unavailable (service.problem);

    const auto collection = service.default_collection();

    if (collection.empty())
        return unavailable (service.problem);

    // CreateItem ({Label, Attributes}, (session, parameters, value, content type), replace)
    auto request = service.method (collection, COLLECTION_INTERFACE, "CreateItem");
    DBusMessageIter iter, properties, entry, variant, secret, bytes;
    dbus_message_iter_init_append (request.get(), &iter);
    // First argument: the properties a{sv}, holding the label and the attributes that later
    // searches match.
    dbus_message_iter_open_container (&iter, DBUS_TYPE_ARRAY, "{sv}", &properties);

    dbus_message_iter_open_container (&properties, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    append_text (entry, "org.freedesktop.Secret.Item.Label");
    dbus_message_iter_open_container (&entry, DBUS_TYPE_VARIANT, "s", &variant);
    append_text (variant, "Sonvella sign-in");
    dbus_message_iter_close_container (&entry, &variant);
    dbus_message_iter_close_container (&properties, &entry);

    dbus_message_iter_open_container (&properties, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    append_text (entry, "org.freedesktop.Secret.Item.Attributes");
    dbus_message_iter_open_container (&entry, DBUS_TYPE_VARIANT, "a{ss}", &variant);
    append_attributes (variant, account);
    dbus_message_iter_close_container (&entry, &variant);
    dbus_message_iter_close_container (&properties, &entry);

    dbus_message_iter_close_container (&iter, &properties);

    // The secret struct is (o session, ay parameters, ay value, s content type); "plain" needs no
    // parameters, hence the empty array.
    dbus_message_iter_open_container (&iter, DBUS_TYPE_STRUCT, nullptr, &secret);
    append_path (secret, service.session.c_str());
    dbus_message_iter_open_container (&secret, DBUS_TYPE_ARRAY, "y", &bytes);
    dbus_message_iter_close_container (&secret, &bytes);
    dbus_message_iter_open_container (&secret, DBUS_TYPE_ARRAY, "y", &bytes);
    const auto* value = token.toRawUTF8();
    // The token's UTF-8 bytes without a terminating zero; the fixed-array call takes the address
    // of the pointer.
    dbus_message_iter_append_fixed_array (&bytes, DBUS_TYPE_BYTE, &value, (int) token.getNumBytesAsUTF8());
    dbus_message_iter_close_container (&secret, &bytes);
    append_text (secret, "text/plain");
    dbus_message_iter_close_container (&iter, &secret);

    // An item with the same attributes is replaced rather than added beside it.
    const dbus_bool_t replace = TRUE;
    dbus_message_iter_append_basic (&iter, DBUS_TYPE_BOOLEAN, &replace);

    const auto reply = service.call (request);

    if (reply == nullptr)
        return unavailable (service.problem);

    // The reply is (o item, o prompt); only the item path is needed.
    dbus_message_iter_init (reply.get(), &iter);
    const auto item = read_path (iter);

    // A prompt instead of an item: the collection is locked again; nobody is asked now.
    if (item.empty() || item == NO_OBJECT)
        return unavailable ("the keyring is locked");

    // One item: one of another account goes once this one is stored.
    std::vector<std::string> all, all_locked, mine, mine_locked;

    // Two searches give every item of the program and this account's; the difference is the other
    // accounts' items: with A for x and B for y, storing y deletes A.
    if (! search_items (service, {}, all, all_locked) || ! search_items (service, account, mine, mine_locked))
        return unavailable (service.problem);

    // Locked items of other accounts are included too.
    all.insert (all.end(), all_locked.begin(), all_locked.end());
    all.erase (std::remove_if (all.begin(), all.end(), [&] (const std::string& other) {
                   return std::find (mine.begin(), mine.end(), other) != mine.end()
                       || std::find (mine_locked.begin(), mine_locked.end(), other) != mine_locked.end();
               }),
               all.end());

    if (! delete_items (service, all))
        return unavailable (service.problem);

    return { KEYRING_DONE, {}, {} };
}

KEYRING_ANSWER_T keyring_read_token (const juce::String& account, int unlock_timeout_ms)
{
    if (! is_bus_text (account))
        return unavailable ("the account is not UTF-8 text");

    SECRET_SERVICE_T service;

    if (! service.is_open())
        return unavailable (service.problem);

    std::vector<std::string> unlocked, locked;

    if (! search_items (service, account, unlocked, locked))
        return unavailable (service.problem);

    // The keyring answered but holds nothing for this account.
    if (unlocked.empty() && locked.empty())
        return { KEYRING_NO_ITEM, {}, {} };

    // An unlocked item is preferred; among several, the first listed is taken.
    auto item = unlocked.empty() ? locked.front() : unlocked.front();

    // Unlocks only when every match is locked; with unlock_timeout_ms 0 this fails as "the keyring
    // is locked" without a prompt.
    if (unlocked.empty() && ! service.unlock ({ item }, unlock_timeout_ms))
        return unavailable (service.problem);

    // GetSecret (session) -> ((session, parameters, value, content type))
    auto request = service.method (item, ITEM_INTERFACE, "GetSecret");
    DBusMessageIter iter, secret, bytes;
    dbus_message_iter_init_append (request.get(), &iter);
    append_path (iter, service.session.c_str());
    const auto reply = service.call (request);

    if (reply == nullptr)
        return unavailable (service.problem);

    // The reply is one struct; anything else is reported as no secret.
    if (! dbus_message_iter_init (reply.get(), &iter) || dbus_message_iter_get_arg_type (&iter) != DBUS_TYPE_STRUCT)
        return unavailable ("the Secret Service sent no secret");

    dbus_message_iter_recurse (&iter, &secret);
    // Skips the session path and the parameters to reach the value bytes.
    dbus_message_iter_next (&secret);
    dbus_message_iter_next (&secret);

    if (dbus_message_iter_get_arg_type (&secret) != DBUS_TYPE_ARRAY
        || dbus_message_iter_get_element_type (&secret) != DBUS_TYPE_BYTE)
        return unavailable ("the Secret Service sent no secret");

    dbus_message_iter_recurse (&secret, &bytes);
    const char* value = nullptr;
    int size = 0;
    // The bytes live in the reply; fromUTF8 below copies them before the reply is released.
    dbus_message_iter_get_fixed_array (&bytes, &value, &size);

    // The token was stored as UTF-8 text; anything else is not ours.
    if (size <= 0 || ! is_strict_utf8 (value, (size_t) size))
        return { KEYRING_NO_ITEM, {}, {} };

    return { KEYRING_DONE, juce::String::fromUTF8 (value, size), {} };
}

KEYRING_ANSWER_T keyring_delete_tokens()
{
    SECRET_SERVICE_T service;

    if (! service.is_open())
        return unavailable (service.problem);

    std::vector<std::string> unlocked, locked;

    // An empty account searches every item of the program, whatever its account.
    if (! search_items (service, {}, unlocked, locked))
        return unavailable (service.problem);

    if (unlocked.empty() && locked.empty())
        return { KEYRING_NO_ITEM, {}, {} };

    // Locked items are passed to Delete as well; as delete_items says, they may stay.
    unlocked.insert (unlocked.end(), locked.begin(), locked.end());

    if (! delete_items (service, unlocked))
        return unavailable (service.problem);

    return { KEYRING_DONE, {}, {} };
}
} // namespace sonvella
