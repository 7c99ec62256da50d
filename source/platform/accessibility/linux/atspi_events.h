// Tells screen readers what changed, as AT-SPI 2 events: the focus moving, a toggle's checked
// state, a value, a name, the text of a field and its caret, windows opening, closing and becoming
// active, and the children of a window after its screen changed. It hears JUCE's accessibility
// notifications and the desktop's keyboard focus, on the message thread, and sends only about
// objects while it has a connection.
#pragma once

#include "platform/accessibility/linux/atspi_objects.h"

#include <juce_gui_basics/accessibility/juce_AccessibilityNotificationReceiver.h>

#include <dbus/dbus.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace sonvella
{
class DBUS_WRITER_T;

class ATSPI_EVENTS_T final : public juce::AccessibilityNotificationReceiver, private juce::FocusChangeListener
{
public:
    // Installs itself as JUCE's receiver of accessibility notifications until destroyed.
    ATSPI_EVENTS_T (DBusConnection& connection, ATSPI_OBJECTS_T& objects, std::string bus_name);
    ~ATSPI_EVENTS_T() override;

    ATSPI_EVENTS_T (const ATSPI_EVENTS_T&) = delete;
    ATSPI_EVENTS_T& operator= (const ATSPI_EVENTS_T&) = delete;

    void handlerEventOccurred (const juce::AccessibilityHandler&, HandlerEvent) override;
    void accessibilityEventPosted (const juce::AccessibilityHandler&, juce::AccessibilityEvent) override;
    void announcementPosted (const juce::String&, juce::AccessibilityHandler::AnnouncementPriority) override;

private:
    DBusConnection& connection;
    ATSPI_OBJECTS_T& objects;
    std::string bus_name;

    std::string focused_path;
    juce::Component::SafePointer<juce::Component> active_window;
    std::string active_window_path;
    // What clients were last told a window's children and a field's text were.
    std::map<std::string, std::vector<std::string>> window_children;
    std::map<std::string, std::vector<juce::juce_wchar>> field_texts;

    void globalFocusChanged (juce::Component* focused) override;

    void focus_changed (const juce::AccessibilityHandler& handler);
    void windows_changed();
    void children_changed (const juce::AccessibilityHandler* parent);
    void text_changed (const juce::AccessibilityHandler& handler);

    void emit (const std::string& path, const char* interface, const char* member, const char* detail,
               int detail1, int detail2, const char* data_signature, const std::function<void (DBUS_WRITER_T&)>& data);
    void emit_state (const std::string& path, const char* state, bool on);
};
} // namespace sonvella
