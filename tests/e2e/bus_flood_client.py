"""A client of the accessibility bus that sends one program method calls as fast as it can, for a
given time: it walks the program's tree once, then keeps many calls in flight (the objects' roles,
states, names, children, extents and texts, in turn) and between their replies sends bursts of
calls that ask for no reply, which it need not wait for at all, until the time is up. Prints how
many calls awaiting a reply it sent, how many were answered (with a value or an error, as for an
object without the interface asked), how many were not answered within a minute, and how many
calls without a reply it sent.

Run by screen_reader_session.py with the system's Python (GLib's D-Bus client):
    /usr/bin/python3 bus_flood_client.py <bus address> <program's unique name> <seconds>
"""
import sys
import time

from gi.repository import Gio, GLib

ACCESSIBLE = "org.a11y.atspi.Accessible"
IN_FLIGHT = 256
BURST = 32


def objects_of(connection, name):
    """The paths of the program's objects, its tree walked from the root (at most 200)."""
    paths, pending = [], ["/org/a11y/atspi/accessible/root"]
    while pending and len(paths) < 200:
        path = pending.pop()
        paths.append(path)
        reply = connection.call_sync(name, path, ACCESSIBLE, "GetChildren", None, GLib.VariantType("(a(so))"),
                                     Gio.DBusCallFlags.NONE, 10000, None)
        pending += [child_path for _, child_path in reply.unpack()[0]]
    return paths


def main(argv):
    address, name, seconds = argv[1], argv[2], float(argv[3])
    connection = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    calls = []
    for path in objects_of(connection, name):
        calls += [(path, ACCESSIBLE, "GetRole", None), (path, ACCESSIBLE, "GetState", None),
                  (path, ACCESSIBLE, "GetChildren", None),
                  (path, "org.freedesktop.DBus.Properties", "Get", GLib.Variant("(ss)", (ACCESSIBLE, "Name"))),
                  (path, "org.a11y.atspi.Component", "GetExtents", GLib.Variant("(u)", (0,))),
                  (path, "org.a11y.atspi.Text", "GetText", GLib.Variant("(ii)", (0, -1)))]

    counts = {"sent": 0, "answered": 0, "unanswered": 0, "in_flight": 0, "unawaited": 0}
    loop = GLib.MainLoop()
    deadline = time.monotonic() + seconds

    def answered(source, result, _):
        counts["in_flight"] -= 1
        try:
            source.call_finish(result)
            counts["answered"] += 1
        except GLib.Error as error:
            counts["unanswered" if error.matches(Gio.io_error_quark(), Gio.IOErrorEnum.TIMED_OUT) else "answered"] += 1
        send()

    def send():
        while counts["in_flight"] < IN_FLIGHT and time.monotonic() < deadline:
            path, interface, member, arguments = calls[counts["sent"] % len(calls)]
            connection.call(name, path, interface, member, arguments, None, Gio.DBusCallFlags.NONE, 60000, None,
                            answered, None)
            counts["sent"] += 1
            counts["in_flight"] += 1
        for _ in range(BURST if time.monotonic() < deadline else 0):
            path, interface, member, arguments = calls[counts["unawaited"] % len(calls)]
            message = Gio.DBusMessage.new_method_call(name, path, interface, member)
            if arguments is not None:
                message.set_body(arguments)
            message.set_flags(Gio.DBusMessageFlags.NO_REPLY_EXPECTED)
            connection.send_message(message, Gio.DBusSendMessageFlags.NONE)
            counts["unawaited"] += 1
        if counts["in_flight"] == 0:
            loop.quit()

    send()
    loop.run()
    print("sent %d answered %d unanswered %d unawaited %d"
          % (counts["sent"], counts["answered"], counts["unanswered"], counts["unawaited"]), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
