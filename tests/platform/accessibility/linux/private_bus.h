// A D-Bus of the test's own (a private dbus-daemon) and clients on it, for the screen-reader
// bridge's tests and benchmarks: a client makes calls and sends signals as any process of the
// desktop could, records the signals it hears and may answer calls itself (as the accessibility
// bus's launcher does). Clients are driven from the test's thread while JUCE's message loop runs
// the bridge.
#pragma once

#include "platform/accessibility/linux/dbus_writer.h"
#include "support/message_loop.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace sonvella::test
{
using WRITE_ARGS = std::function<void (DBUS_WRITER_T&)>;

// One message (a reply, or an error), released with the test.
struct BUS_REPLY_T
{
    explicit BUS_REPLY_T (DBusMessage* reply)
        : message (reply)
    {
    }
    ~BUS_REPLY_T()
    {
        if (message != nullptr)
            dbus_message_unref (message);
    }
    BUS_REPLY_T (BUS_REPLY_T&& other)
    noexcept
        : message (std::exchange (other.message, nullptr))
    {
    }

    std::string error() const
    {
        return message == nullptr ? "(no reply)" : dbus_message_get_type (message) == DBUS_MESSAGE_TYPE_ERROR ? dbus_message_get_error_name (message)
                                                                                                              : "";
    }

    // The first argument, or inside the variant that it is.
    DBusMessageIter first() const
    {
        DBusMessageIter arguments {};
        dbus_message_iter_init (message, &arguments);

        if (dbus_message_iter_get_arg_type (&arguments) == DBUS_TYPE_VARIANT)
        {
            DBusMessageIter inner {};
            dbus_message_iter_recurse (&arguments, &inner);
            return inner;
        }

        return arguments;
    }

    template <typename VALUE>
    VALUE basic() const
    {
        auto value = first();
        VALUE result {};
        dbus_message_iter_get_basic (&value, &result);
        return result;
    }

    std::string text() const { return basic<const char*>(); }

    // The int32 arguments of a reply of numbers or of one structure of them (a box).
    std::vector<int> numbers() const
    {
        DBusMessageIter arguments {};
        dbus_message_iter_init (message, &arguments);

        if (dbus_message_iter_get_arg_type (&arguments) == DBUS_TYPE_STRUCT)
        {
            DBusMessageIter fields {};
            dbus_message_iter_recurse (&arguments, &fields);
            arguments = fields;
        }

        std::vector<int> found;

        for (; dbus_message_iter_get_arg_type (&arguments) == DBUS_TYPE_INT32; dbus_message_iter_next (&arguments))
        {
            dbus_int32_t number = 0;
            dbus_message_iter_get_basic (&arguments, &number);
            found.push_back (number);
        }

        return found;
    }

    static std::string path_of_reference (DBusMessageIter reference)
    {
        DBusMessageIter fields {};
        dbus_message_iter_recurse (&reference, &fields);
        dbus_message_iter_next (&fields);
        const char* path = nullptr;
        dbus_message_iter_get_basic (&fields, &path);
        return path;
    }

    std::string reference() const { return path_of_reference (first()); }

    // The elements of an array: references' paths, or numbers and strings as text.
    std::vector<std::string> list() const
    {
        auto array = first();
        DBusMessageIter element {};
        dbus_message_iter_recurse (&array, &element);
        std::vector<std::string> items;

        for (; dbus_message_iter_get_arg_type (&element) != DBUS_TYPE_INVALID; dbus_message_iter_next (&element))
        {
            const auto type = dbus_message_iter_get_arg_type (&element);

            if (type == DBUS_TYPE_STRUCT)
            {
                DBusMessageIter fields {};
                dbus_message_iter_recurse (&element, &fields);
                const char* first_field = nullptr;
                dbus_message_iter_get_basic (&fields, &first_field);
                // A reference's path, or an action's name.
                items.push_back (dbus_message_iter_next (&fields) && dbus_message_iter_get_arg_type (&fields) == DBUS_TYPE_OBJECT_PATH
                                     ? path_of_reference (element)
                                     : std::string (first_field));
            }
            else if (type == DBUS_TYPE_UINT32)
            {
                dbus_uint32_t number = 0;
                dbus_message_iter_get_basic (&element, &number);
                items.push_back (std::to_string (number));
            }
            else if (type == DBUS_TYPE_STRING)
            {
                const char* text = nullptr;
                dbus_message_iter_get_basic (&element, &text);
                items.push_back (text);
            }
        }

        return items;
    }

    bool has_state (std::uint32_t state) const
    {
        const auto words = list();
        return words.size() == 2 && (std::stoul (words[state / 32]) & (1u << (state % 32))) != 0;
    }

    DBusMessage* message;
};

// A client connection to a bus.
class BUS_PEER_T
{
public:
    explicit BUS_PEER_T (const juce::String& address)
    {
        connection = dbus_connection_open_private (address.toRawUTF8(), nullptr);

        if (connection == nullptr)
            return;

        if (! dbus_bus_register (connection, nullptr))
        {
            close();
            return;
        }

        dbus_connection_set_exit_on_disconnect (connection, FALSE);
        dbus_connection_add_filter (connection, on_message, this, nullptr);
    }

    ~BUS_PEER_T() { close(); }

    BUS_PEER_T (const BUS_PEER_T&) = delete;
    BUS_PEER_T& operator= (const BUS_PEER_T&) = delete;

    bool is_open() const { return connection != nullptr; }
    std::string unique_name() const { return dbus_bus_get_unique_name (connection); }

    bool own (const char* name)
    {
        return dbus_bus_request_name (connection, name, DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr) == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
    }

    // Hears the signals a match rule selects.
    void listen (const char* rule) { dbus_bus_add_match (connection, rule, nullptr); }

    // A method call, answered while the message loop runs; no reply (error "(no reply)") when
    // none came within 20 s.
    BUS_REPLY_T call (const std::string& destination, const std::string& path, const char* interface, const char* member,
                      const WRITE_ARGS& args = {})
    {
        auto* message = dbus_message_new_method_call (destination.c_str(), path.c_str(), interface, member);

        if (args)
        {
            DBUS_WRITER_T writer (*message);
            args (writer);
        }

        DBusPendingCall* pending = nullptr;
        dbus_connection_send_with_reply (connection, message, &pending, 10000);
        dbus_message_unref (message);
        run_until ([&] { pump(); return dbus_pending_call_get_completed (pending) != FALSE; }, 20000);
        BUS_REPLY_T reply (dbus_pending_call_get_completed (pending) ? dbus_pending_call_steal_reply (pending) : nullptr);
        dbus_pending_call_cancel (pending);
        dbus_pending_call_unref (pending);
        return reply;
    }

    // Sends a message as it stands (a signal, say) and lets it go.
    void send (DBusMessage* message)
    {
        dbus_connection_send (connection, message, nullptr);
        dbus_connection_flush (connection);
        dbus_message_unref (message);
    }

    bool heard (const std::string& signal)
    {
        return run_until ([&] {
            pump();
            return std::find (signals.begin(), signals.end(), signal) != signals.end();
        });
    }

    void pump()
    {
        while (dbus_connection_read_write_dispatch (connection, 0) && dbus_connection_get_dispatch_status (connection) == DBUS_DISPATCH_DATA_REMAINS)
        {
        }
    }

    DBusConnection* connection = nullptr;
    // "path member detail detail1" of each signal heard.
    std::vector<std::string> signals;
    // Answers the method calls that reach this client; nullptr leaves a call unanswered.
    std::function<DBusMessage*(DBusMessage&)> answer;

private:
    void close()
    {
        if (connection == nullptr)
            return;

        dbus_connection_close (connection);
        dbus_connection_unref (connection);
        connection = nullptr;
    }

    static DBusHandlerResult on_message (DBusConnection*, DBusMessage* message, void* data)
    {
        auto& peer = *static_cast<BUS_PEER_T*> (data);

        if (dbus_message_get_type (message) == DBUS_MESSAGE_TYPE_SIGNAL)
        {
            const char* detail = "";
            dbus_int32_t detail1 = 0;

            if (dbus_message_has_signature (message, "siiva{sv}"))
                dbus_message_get_args (message, nullptr, DBUS_TYPE_STRING, &detail, DBUS_TYPE_INT32, &detail1, DBUS_TYPE_INVALID);

            peer.signals.push_back (std::string (dbus_message_get_path (message)) + " " + dbus_message_get_member (message) + " " + detail
                                    + " " + std::to_string (detail1));
        }
        else if (dbus_message_get_type (message) == DBUS_MESSAGE_TYPE_METHOD_CALL && peer.answer)
        {
            if (auto* reply = peer.answer (*message))
            {
                dbus_connection_send (peer.connection, reply, nullptr);
                dbus_message_unref (reply);
                return DBUS_HANDLER_RESULT_HANDLED;
            }
        }

        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
};

// A bus of the test's own, with one client on it that records the accessibility events it hears
// (not open when the bus did not start).
class PRIVATE_BUS_T
{
public:
    PRIVATE_BUS_T()
    {
        folder.createDirectory();
        address = "unix:path=" + folder.getChildFile ("bus").getFullPathName();
        // The daemon prints its address once it takes connections (or ends, printing nothing).
        daemon.start (juce::StringArray { "dbus-daemon", "--session", "--nofork", "--print-address", "--address=" + address });
        for (char printed = 0; daemon.readProcessOutput (&printed, 1) == 1 && printed != '\n';)
        {
        }

        client = std::make_unique<BUS_PEER_T> (address);

        if (client->is_open())
            client->listen ("type='signal',interface='org.a11y.atspi.Event.Object'");
    }

    ~PRIVATE_BUS_T()
    {
        client.reset();
        daemon.kill();
        folder.deleteRecursively();
    }

    BUS_REPLY_T call (const std::string& destination, const std::string& path, const char* interface, const char* member,
                      const WRITE_ARGS& args = {})
    {
        return client->call (destination, path, interface, member, args);
    }

    bool heard (const std::string& signal) { return client->heard (signal); }

    juce::String address;
    std::unique_ptr<BUS_PEER_T> client;

private:
    juce::File folder { juce::File::createTempFile ("sonvella_bus") };
    juce::ChildProcess daemon;
};
} // namespace sonvella::test
