// The Component interface: where an object is on the screen, what lies at a point, taking the focus.
#include "platform/accessibility/linux/atspi_coordinates.h"
#include "platform/accessibility/linux/atspi_interface.h"
#include "platform/accessibility/linux/atspi_mapping.h"

#include <atspi/atspi-constants.h>

namespace sonvella
{
namespace
{
// The physical screen area of a component, relative to the screen, its window or its parent as
// AT-SPI's coordinate type asks.
juce::Rectangle<int> extents_of (const juce::AccessibilityHandler& handler, dbus_uint32_t coordinate_type)
{
    // The component's logical screen bounds are turned into physical pixels, as AT-SPI clients
    // count real screen pixels; the window's or parent's position goes through the same conversion
    // below, so the difference stays in one unit.
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    auto area = displays.logicalToPhysical (handler.getComponent().getScreenBounds());

    const juce::AccessibilityHandler* origin = nullptr;

    // Screen coordinates, and any type other than window or parent, leave the origin null, so the
    // area comes back relative to the screen; a handler with no window or parent also falls back
    // to the screen.
    if (coordinate_type == ATSPI_COORD_TYPE_WINDOW)
        origin = ATSPI_OBJECTS_T::window_of (const_cast<juce::AccessibilityHandler&> (handler));
    else if (coordinate_type == ATSPI_COORD_TYPE_PARENT)
        origin = ATSPI_OBJECTS_T::parent_of (handler);

    // Worked example: a component at physical (300, 200) in a window at physical (100, 50) gives
    // (200, 150) in window coordinates; relative_area holds each number to the coordinate range.
    return relative_area (area, origin == nullptr ? juce::Point<int>() : displays.logicalToPhysical (origin->getComponent().getScreenBounds()).getPosition());
}

// A client's point in the coordinates it names, as a logical point of the screen.
juce::Point<int> logical_screen_point (dbus_int32_t x, dbus_int32_t y, dbus_uint32_t coordinate_type,
                                       const juce::AccessibilityHandler& handler)
{
    juce::Point<int> origin;

    // The origin of the named coordinates is found as the handler's screen position less its
    // position in those coordinates: screen (300, 200) and window (200, 150) give (100, 50), so a
    // client's window point (10, 10) becomes physical screen point (110, 60).
    if (coordinate_type != ATSPI_COORD_TYPE_SCREEN)
        origin = relative_area (extents_of (handler, ATSPI_COORD_TYPE_SCREEN), extents_of (handler, coordinate_type).getPosition()).getPosition();

    // The sum is taken in 64 bits and held to the range before the physical point is scaled to the
    // logical one the framework's components use.
    return logical_point (moved_point (x, y, origin));
}

bool is_window (const juce::AccessibilityHandler& handler)
{
    // Only a component placed on the desktop counts as a window; this alone decides between the
    // window and widget layers.
    return handler.getComponent().isOnDesktop();
}

DBusMessage* reply_box (const ATSPI_CALL_T& call, juce::Rectangle<int> area)
{
    return call.reply_with ([&] (DBUS_WRITER_T& out) {
        out.structure ([&] (DBUS_WRITER_T& box) {
            // Written as one structure of x, y, width and height, in that order.
            box.int32 (area.getX()).int32 (area.getY()).int32 (area.getWidth()).int32 (area.getHeight());
        });
    });
}

DBusMessage* get_extents (const ATSPI_CALL_T& call, dbus_uint32_t coordinate_type)
{
    return reply_box (call, extents_of (*call.handler, coordinate_type));
}

DBusMessage* get_position (const ATSPI_CALL_T& call, dbus_uint32_t coordinate_type)
{
    const auto area = extents_of (*call.handler, coordinate_type);
    return call.reply_with ([&] (DBUS_WRITER_T& out) { out.int32 (area.getX()).int32 (area.getY()); });
}

DBusMessage* get_size (const ATSPI_CALL_T& call)
{
    const auto area = extents_of (*call.handler, ATSPI_COORD_TYPE_SCREEN);
    return call.reply_with ([&] (DBUS_WRITER_T& out) { out.int32 (area.getWidth()).int32 (area.getHeight()); });
}

DBusMessage* contains (const ATSPI_CALL_T& call, dbus_int32_t x, dbus_int32_t y, dbus_uint32_t coordinate_type)
{
    const auto point = logical_screen_point (x, y, coordinate_type, *call.handler);
    // Both the point and the bounds are logical screen coordinates, so the test needs no further
    // conversion.
    return call.reply_with ([&] (DBUS_WRITER_T& out) { out.boolean (call.handler->getComponent().getScreenBounds().contains (point)); });
}

DBusMessage* get_accessible_at_point (const ATSPI_CALL_T& call, dbus_int32_t x, dbus_int32_t y, dbus_uint32_t coordinate_type)
{
    // getChildAt gives nullptr when nothing lies at the point.
    auto* found = call.handler->getChildAt (logical_screen_point (x, y, coordinate_type, *call.handler));
    return call.reply_with ([&] (DBUS_WRITER_T& out) {
        // A miss is answered with an empty bus name and the null path rather than an error, so the
        // client receives a null reference.
        out.reference (found == nullptr ? std::string() : call.bus_name,
                       found == nullptr ? std::string (ATSPI_OBJECTS_T::NULL_PATH) : call.objects.path_of (found));
    });
}

DBusMessage* get_layer (const ATSPI_CALL_T& call)
{
    return call.reply_with ([&] (DBUS_WRITER_T& out) { out.uint32 (is_window (*call.handler) ? ATSPI_LAYER_WINDOW : ATSPI_LAYER_WIDGET); });
}

DBusMessage* get_mdi_z_order (const ATSPI_CALL_T& call)
{
    // No object is layered among others, so the order is 0.
    return call.reply_with ([] (DBUS_WRITER_T& out) { out.int16 (0); });
}

DBusMessage* get_alpha (const ATSPI_CALL_T& call)
{
    // Every object reports itself fully opaque.
    return call.reply_with ([] (DBUS_WRITER_T& out) { out.number (1.0); });
}

DBusMessage* grab_focus (const ATSPI_CALL_T& call)
{
    auto& handler = *call.handler;

    // Hidden or disabled controls are refused with an access-denied error instead of taking the
    // focus.
    if (! is_within_reach (handler))
        return call.out_of_reach();

    handler.grabFocus();
    // The reply tells whether the focus really arrived, since grabFocus may not succeed; hasFocus
    // (false) counts the handler itself only, not a focused child.
    return call.reply_with ([&] (DBUS_WRITER_T& out) { out.boolean (handler.hasFocus (false)); });
}

// The program lays out its own components: requests to scroll, move or resize one are declined.
DBusMessage* decline (const ATSPI_CALL_T& call)
{
    return call.reply_with ([] (DBUS_WRITER_T& out) { out.boolean (false); });
}

// Scrolling, moving and resizing requests all map to decline, so each is answered false whatever
// arguments it carries.
constexpr ATSPI_METHOD_T COMPONENT_METHODS[] {
    atspi_method<get_extents> ("GetExtents"),
    atspi_method<get_position> ("GetPosition"),
    atspi_method_ignoring_arguments ("GetSize", get_size),
    atspi_method<contains> ("Contains"),
    atspi_method<get_accessible_at_point> ("GetAccessibleAtPoint"),
    atspi_method_ignoring_arguments ("GetLayer", get_layer),
    atspi_method_ignoring_arguments ("GetMDIZOrder", get_mdi_z_order),
    atspi_method_ignoring_arguments ("GetAlpha", get_alpha),
    atspi_method_ignoring_arguments ("GrabFocus", grab_focus),
    atspi_method_ignoring_arguments ("ScrollTo", decline),
    atspi_method_ignoring_arguments ("ScrollToPoint", decline),
    atspi_method_ignoring_arguments ("SetExtents", decline),
    atspi_method_ignoring_arguments ("SetPosition", decline),
    atspi_method_ignoring_arguments ("SetSize", decline),
};
} // namespace

// Every method here dereferences call.handler, which is nullptr for the application object, so
// this interface may be offered only for controls.
const ATSPI_INTERFACE_T ATSPI_COMPONENT_INTERFACE = ATSPI_INTERFACE_T { ATSPI_DBUS_INTERFACE_COMPONENT, offered_by_controls }.with_methods (COMPONENT_METHODS);
} // namespace sonvella
