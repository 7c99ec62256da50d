// The Component interface: where an object is on the screen, what lies at a point, taking the focus.
#include "platform/accessibility/linux/atspi_call.h"
#include "platform/accessibility/linux/atspi_coordinates.h"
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
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    auto area = displays.logicalToPhysical (handler.getComponent().getScreenBounds());

    const juce::AccessibilityHandler* origin = nullptr;

    if (coordinate_type == ATSPI_COORD_TYPE_WINDOW)
        origin = ATSPI_OBJECTS_T::window_of (const_cast<juce::AccessibilityHandler&> (handler));
    else if (coordinate_type == ATSPI_COORD_TYPE_PARENT)
        origin = ATSPI_OBJECTS_T::parent_of (handler);

    return relative_area (area, origin == nullptr ? juce::Point<int>() : displays.logicalToPhysical (origin->getComponent().getScreenBounds()).getPosition());
}

// A client's point in the coordinates it names, as a logical point of the screen.
juce::Point<int> logical_screen_point (dbus_int32_t x, dbus_int32_t y, dbus_uint32_t coordinate_type,
                                       const juce::AccessibilityHandler& handler)
{
    juce::Point<int> origin;

    if (coordinate_type != ATSPI_COORD_TYPE_SCREEN)
        origin = relative_area (extents_of (handler, ATSPI_COORD_TYPE_SCREEN), extents_of (handler, coordinate_type).getPosition()).getPosition();

    return logical_point (moved_point (x, y, origin));
}

bool is_window (const juce::AccessibilityHandler& handler)
{
    return handler.getComponent().isOnDesktop();
}
} // namespace

DBusMessage* answer_component (const ATSPI_CALL_T& call)
{
    if (call.handler == nullptr)
        return nullptr;

    auto& handler = *call.handler;

    if (call.is ("GetExtents"))
    {
        dbus_uint32_t coordinate_type = 0;

        if (! call.read (DBUS_TYPE_UINT32, &coordinate_type))
            return call.invalid_arguments();

        const auto area = extents_of (handler, coordinate_type);
        return call.reply_with ([&] (DBUS_WRITER_T& out) {
            out.structure ([&] (DBUS_WRITER_T& box) {
                box.int32 (area.getX()).int32 (area.getY()).int32 (area.getWidth()).int32 (area.getHeight());
            });
        });
    }

    if (call.is ("GetPosition"))
    {
        dbus_uint32_t coordinate_type = 0;

        if (! call.read (DBUS_TYPE_UINT32, &coordinate_type))
            return call.invalid_arguments();

        const auto area = extents_of (handler, coordinate_type);
        return call.reply_with ([&] (DBUS_WRITER_T& out) { out.int32 (area.getX()).int32 (area.getY()); });
    }

    if (call.is ("GetSize"))
    {
        const auto area = extents_of (handler, ATSPI_COORD_TYPE_SCREEN);
        return call.reply_with ([&] (DBUS_WRITER_T& out) { out.int32 (area.getWidth()).int32 (area.getHeight()); });
    }

    if (call.is ("Contains") || call.is ("GetAccessibleAtPoint"))
    {
        dbus_int32_t x = 0, y = 0;
        dbus_uint32_t coordinate_type = 0;

        if (! call.read (DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y, DBUS_TYPE_UINT32, &coordinate_type))
            return call.invalid_arguments();

        const auto point = logical_screen_point (x, y, coordinate_type, handler);

        if (call.is ("Contains"))
            return call.reply_with ([&] (DBUS_WRITER_T& out) { out.boolean (handler.getComponent().getScreenBounds().contains (point)); });

        auto* found = handler.getChildAt (point);
        return call.reply_with ([&] (DBUS_WRITER_T& out) {
            out.reference (found == nullptr ? std::string() : call.bus_name,
                           found == nullptr ? std::string (ATSPI_OBJECTS_T::NULL_PATH) : call.objects.path_of (found));
        });
    }

    if (call.is ("GetLayer"))
        return call.reply_with ([&] (DBUS_WRITER_T& out) { out.uint32 (is_window (handler) ? ATSPI_LAYER_WINDOW : ATSPI_LAYER_WIDGET); });

    if (call.is ("GetMDIZOrder"))
        return call.reply_with ([] (DBUS_WRITER_T& out) { out.int16 (0); });

    if (call.is ("GetAlpha"))
        return call.reply_with ([] (DBUS_WRITER_T& out) { out.number (1.0); });

    if (call.is ("GrabFocus"))
    {
        if (! is_within_reach (handler))
            return call.out_of_reach();

        handler.grabFocus();
        return call.reply_with ([&] (DBUS_WRITER_T& out) { out.boolean (handler.hasFocus (false)); });
    }

    if (call.is ("ScrollTo") || call.is ("ScrollToPoint") || call.is ("SetExtents") || call.is ("SetPosition")
        || call.is ("SetSize"))
        return call.reply_with ([] (DBUS_WRITER_T& out) { out.boolean (false); });

    return nullptr;
}
} // namespace sonvella
