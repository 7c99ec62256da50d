#!/usr/bin/python3
"""Writes the seeds of the atspi_dispatch fuzz target (tests/fuzz/atspi_dispatch/corpus): D-Bus
messages as a client or the accessibility bus's launcher would send them, marshalled by GLib, among
them each input that broke the bridge before it checked what it reads. The harness numbers the
objects of the main view's screens in a fixed order; OBJECTS names the ones the seeds aim at, and a
message's serial picks the screen shown (serial % 10, the view state's number).

    /usr/bin/python3 tools/fuzz/atspi_dispatch_seeds.py
"""
import os

from gi.repository import Gio, GLib

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "fuzz", "atspi_dispatch", "corpus")
BRIDGE = ":1.1"
LAUNCHER = ":1.7"
ROOT = "/org/a11y/atspi/accessible/root"
INT32_MAX, INT32_MIN, UINT32_MAX = 2 ** 31 - 1, -2 ** 31, 2 ** 32 - 1
SCREEN, WINDOW, PARENT = 0, 1, 2

# View states, as serials that show them.
MAIN_VIEW, WELCOME, SIGN_IN_EMAIL, SIGN_IN_CODE = 10, 12, 14, 15

# The objects' numbers in the harness's order.
OBJECTS = {
    "window": 1,
    "bpm": 10,
    "get_started": 261,
    "email": 284,
    "send_code": 291,
    "code": 304,
}


def path(name):
    return "/org/a11y/atspi/accessible/%d" % OBJECTS[name]


def call(serial, object_path, interface, member, body=None):
    message = Gio.DBusMessage.new_method_call(BRIDGE, object_path, interface, member)
    message.set_serial(serial)
    message.set_sender(":1.9")
    if body is not None:
        message.set_body(body)
    return message


def signal(serial, sender, object_path, interface, member, body):
    message = Gio.DBusMessage.new_signal(object_path, interface, member)
    message.set_serial(serial)
    message.set_sender(sender)
    message.set_body(body)
    return message


def reply(serial, body):
    request = call(1, "/org/a11y/bus", "org.freedesktop.DBus.Properties", "GetAll")
    message = request.new_method_reply()
    message.set_serial(serial)
    message.set_sender(LAUNCHER)
    message.set_body(body)
    return message


def variant(signature, value):
    return GLib.Variant(signature, value)


TEXT = "org.a11y.atspi.Text"
EDITABLE = "org.a11y.atspi.EditableText"
ACTION = "org.a11y.atspi.Action"
COMPONENT = "org.a11y.atspi.Component"
ACCESSIBLE = "org.a11y.atspi.Accessible"
PROPERTIES = "org.freedesktop.DBus.Properties"

SEEDS = {
    "tree_root_children": call(WELCOME, ROOT, ACCESSIBLE, "GetChildren"),
    "tree_window_children": call(WELCOME, path("window"), ACCESSIBLE, "GetChildren"),
    "tree_root_properties": call(WELCOME, ROOT, PROPERTIES, "GetAll", variant("(s)", (ACCESSIBLE,))),
    "text_whole": call(SIGN_IN_EMAIL, path("email"), TEXT, "GetText", variant("(ii)", (0, -1))),
    "text_word_at": call(SIGN_IN_EMAIL, path("email"), TEXT, "GetTextAtOffset", variant("(iu)", (3, 1))),
    "edit_letters_into_digits": call(SIGN_IN_CODE, path("code"), EDITABLE, "SetTextContents", variant("(s)", ("x1y2z3-9999999",))),
    "edit_insert": call(SIGN_IN_EMAIL, path("email"), EDITABLE, "InsertText", variant("(isi)", (0, "ann@example.com", 15))),
    "edit_delete": call(SIGN_IN_EMAIL, path("email"), EDITABLE, "DeleteText", variant("(ii)", (INT32_MIN, INT32_MAX))),
    "edit_paste": call(SIGN_IN_EMAIL, path("email"), EDITABLE, "PasteText", variant("(i)", (INT32_MAX,))),
    "edit_stale_field": call(MAIN_VIEW, path("email"), EDITABLE, "SetTextContents", variant("(s)", ("stale",))),
    "action_send_code_shown": call(SIGN_IN_EMAIL, path("send_code"), ACTION, "DoAction", variant("(i)", (0,))),
    "action_send_code_stale": call(MAIN_VIEW, path("send_code"), ACTION, "DoAction", variant("(i)", (0,))),
    "action_get_started_stale": call(MAIN_VIEW, path("get_started"), ACTION, "DoAction", variant("(i)", (0,))),
    "focus_stale": call(MAIN_VIEW, path("get_started"), COMPONENT, "GrabFocus"),
    "value_too_long": call(MAIN_VIEW, path("bpm"), PROPERTIES, "Set",
                           variant("(ssv)", ("org.a11y.atspi.Value", "CurrentValue", variant("d", 1e300)))),
    "value_of_text": call(MAIN_VIEW, path("bpm"), PROPERTIES, "Set",
                          variant("(ssv)", ("org.a11y.atspi.Value", "CurrentValue", variant("s", "x")))),
    "finding_character_extents_int32_max": call(SIGN_IN_EMAIL, path("email"), TEXT, "GetCharacterExtents",
                                                variant("(iu)", (INT32_MAX, SCREEN))),
    "finding_offset_at_point_int32_max_window": call(SIGN_IN_EMAIL, path("email"), TEXT, "GetOffsetAtPoint",
                                                     variant("(iiu)", (INT32_MAX, INT32_MAX, WINDOW))),
    "range_extents_int32_ends": call(SIGN_IN_EMAIL, path("email"), TEXT, "GetRangeExtents",
                                             variant("(iiu)", (INT32_MIN, INT32_MAX, PARENT))),
    "finding_contains_int32_max_window": call(SIGN_IN_EMAIL, path("send_code"), COMPONENT, "Contains",
                                              variant("(iiu)", (INT32_MAX, INT32_MAX, WINDOW))),
    "finding_accessible_at_point_int32_min": call(SIGN_IN_EMAIL, path("window"), COMPONENT, "GetAccessibleAtPoint",
                                                  variant("(iiu)", (INT32_MIN, INT32_MAX, PARENT))),
    "extents_unknown_coordinates": call(WELCOME, path("get_started"), COMPONENT, "GetExtents", variant("(u)", (UINT32_MAX,))),
    "finding_status_signal_a_ss": signal(3, LAUNCHER, "/org/a11y/bus", PROPERTIES, "PropertiesChanged",
                                         variant("(sa{ss}as)", ("org.a11y.Status", {"IsEnabled": "x"}, []))),
    "finding_status_signal_a_iv": signal(3, LAUNCHER, "/org/a11y/bus", PROPERTIES, "PropertiesChanged",
                                         variant("(sa{iv}as)", ("org.a11y.Status", {1: variant("b", True)}, []))),
    "status_signal_from_launcher": signal(3, LAUNCHER, "/org/a11y/bus", PROPERTIES, "PropertiesChanged",
                                          variant("(sa{sv}as)", ("org.a11y.Status", {"IsEnabled": variant("b", True)}, []))),
    "launcher_name_changed": signal(4, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "NameOwnerChanged", variant("(sss)", ("org.a11y.Bus", "", LAUNCHER))),
    "finding_status_reply_a_ss": reply(5, variant("(a{ss})", ({"IsEnabled": "x"},))),
    "status_reply_on": reply(5, variant("(a{sv})", ({"ScreenReaderEnabled": variant("b", True)},))),
}


def main():
    os.makedirs(CORPUS, exist_ok=True)
    for name, message in SEEDS.items():
        with open(os.path.join(CORPUS, name + ".bin"), "wb") as f:
            f.write(message.to_blob(Gio.DBusCapabilityFlags.NONE))


if __name__ == "__main__":
    main()
