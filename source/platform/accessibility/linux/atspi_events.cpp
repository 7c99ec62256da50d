/*
 * Turns JUCE's accessibility notifications and the desktop's focus changes into AT-SPI 2 signals
 * on the accessibility connection. Every signal is built by emit with the object's path, a detail
 * string, two integers, one variant value and an empty property map. Beside the object registry it
 * keeps what clients were last told: the focused path, the active window, each parent's children
 * and each field's text, so that it sends only differences, such as children removed and added,
 * text deleted and inserted, or focus leaving one object before reaching the next. A destroyed
 * handler is dropped from these records and reported defunct.
 */
#include "platform/accessibility/linux/atspi_events.h"

#include "platform/accessibility/linux/atspi_mapping.h"
#include "platform/accessibility/linux/dbus_writer.h"

#include <atspi/atspi-constants.h>

#include <utility>

namespace sonvella
{
namespace
{
constexpr const char* OBJECT_EVENTS = ATSPI_DBUS_INTERFACE_EVENT_OBJECT;
constexpr const char* WINDOW_EVENTS = "org.a11y.atspi.Event.Window";
constexpr const char* FOCUS_EVENTS = "org.a11y.atspi.Event.Focus";

// Signals with nothing to carry still need their variant, filled with an int32 zero under the
// signature "i".
void no_data (DBUS_WRITER_T& out)
{
    out.int32 (0);
}

// The characters of a text, read once from its UTF-8.
std::vector<juce::juce_wchar> characters_of (const juce::String& text)
{
    std::vector<juce::juce_wchar> characters;

    // getAndAdvance decodes one code point per step, so the vector holds characters, not UTF-8
    // bytes, and the offsets sent in text events count characters.
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        characters.push_back (p.getAndAdvance());

    return characters;
}

juce::String text_of (const std::vector<juce::juce_wchar>& characters, size_t start, size_t count)
{
    // Reads count code points from start, so a slice never splits a multi-byte character.
    return juce::String (juce::CharPointer_UTF32 (characters.data() + start), count);
}
} // namespace

ATSPI_EVENTS_T::ATSPI_EVENTS_T (DBusConnection& connection_to_use, ATSPI_OBJECTS_T& objects_to_use, std::string name)
    : connection (connection_to_use),
      objects (objects_to_use),
      bus_name (std::move (name))
{
    // The receiver is one global slot; the destructor clears it only while it still points here,
    // so a receiver installed later is left in place.
    setReceiver (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

ATSPI_EVENTS_T::~ATSPI_EVENTS_T()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    if (getReceiver() == this)
        setReceiver (nullptr);
}

void ATSPI_EVENTS_T::emit (const std::string& path, const char* interface, const char* member, const char* detail,
                           int detail1, int detail2, const char* data_signature,
                           const std::function<void (DBUS_WRITER_T&)>& data)
{
    // When the signal cannot be allocated the event is dropped without a word.
    auto* signal = dbus_message_new_signal (path.c_str(), interface, member);

    if (signal == nullptr)
        return;

    // The arguments follow AT-SPI's event layout: detail, two integers, a variant and a
    // string-to-variant map, left empty here.
    DBUS_WRITER_T (*signal)
        .text (detail)
        .int32 (detail1)
        .int32 (detail2)
        .variant (data_signature, data)
        .array ("{sv}", [] (DBUS_WRITER_T&) {});

    // Sent without waiting for anything; libdbus keeps its own reference while the message is
    // queued, so the local one is released at once.
    dbus_connection_send (&connection, signal, nullptr);
    dbus_message_unref (signal);
}

void ATSPI_EVENTS_T::emit_state (const std::string& path, const char* state, bool on)
{
    // A state goes out as StateChanged with the state's name as detail and 1 or 0 in the first
    // integer.
    emit (path, OBJECT_EVENTS, "StateChanged", state, on ? 1 : 0, 0, "i", no_data);
}

//==============================================================================
void ATSPI_EVENTS_T::handlerEventOccurred (const juce::AccessibilityHandler& handler, HandlerEvent event)
{
    switch (event)
    {
        case HandlerEvent::destroyed:
        {
            // An empty path means the handler had no recorded path, so there is nothing to clear
            // and nothing to report.
            const auto path = objects.forget (handler);

            if (path.empty())
                return;

            // The records kept under this path are dropped so a gone object's text and children
            // are not kept.
            field_texts.erase (path);
            window_children.erase (path);

            if (path == focused_path)
                focused_path.clear();

            emit_state (path, "defunct", true);
            return;
        }

        case HandlerEvent::focusChanged:
            focus_changed (handler);
            return;

        case HandlerEvent::windowOpened:
        case HandlerEvent::windowClosed:
        {
            const auto path = objects.path_of (&handler);
            const bool opened = event == HandlerEvent::windowOpened;
            // Create or Destroy carries the window's title; the resync after it updates the
            // application's window list and each window's children.
            emit (path, WINDOW_EVENTS, opened ? "Create" : "Destroy", "", 0, 0, "s",
                  [&] (DBUS_WRITER_T& out) { out.text (handler.getTitle()); });
            windows_changed();
            return;
        }

        // Nothing is sent for creation or movement: clients read an object's place when they ask
        // for it.
        case HandlerEvent::created:
        case HandlerEvent::movedOrResized:
            return;
    }
}

void ATSPI_EVENTS_T::accessibilityEventPosted (const juce::AccessibilityHandler& handler, juce::AccessibilityEvent event)
{
    using EVENT = juce::AccessibilityEvent;

    // Clients hear of objects they have met; the rest they read when they get there.
    if (! objects.is_known (handler))
        return;

    const auto path = objects.path_of (&handler);

    switch (event)
    {
        case EVENT::valueChanged:
        {
            const auto state = handler.getCurrentState();

            // A toggle also reports its checked state on a value change, alongside the numeric
            // value below when it has one.
            if (state.isCheckable())
                emit_state (path, "checked", state.isChecked());

            if (auto* value = handler.getValueInterface())
            {
                const auto number = value->getCurrentValue();
                emit (path, OBJECT_EVENTS, "PropertyChange", "accessible-value", 0, 0, "d",
                      [number] (DBUS_WRITER_T& out) { out.number (number); });
            }
            return;
        }

        case EVENT::titleChanged:
            emit (path, OBJECT_EVENTS, "PropertyChange", "accessible-name", 0, 0, "s",
                  [&] (DBUS_WRITER_T& out) { out.text (handler.getTitle()); });
            return;

        case EVENT::structureChanged:
            children_changed (&handler);
            return;

        case EVENT::textChanged:
            text_changed (handler);
            return;

        case EVENT::textSelectionChanged:
            // The caret's new offset goes in the first integer, then a separate event says the
            // selection may have changed.
            if (auto* text = handler.getTextInterface())
            {
                emit (path, OBJECT_EVENTS, "TextCaretMoved", "", text->getTextInsertionOffset(), 0, "i", no_data);
                emit (path, OBJECT_EVENTS, "TextSelectionChanged", "", 0, 0, "i", no_data);
            }
            return;

        case EVENT::rowSelectionChanged:
            emit (path, OBJECT_EVENTS, "SelectionChanged", "", 0, 0, "i", no_data);
            return;
    }
}

void ATSPI_EVENTS_T::announcementPosted (const juce::String& text, juce::AccessibilityHandler::AnnouncementPriority priority)
{
    using PRIORITY = juce::AccessibilityHandler::AnnouncementPriority;

    // Read out by screen readers that know AT-SPI's announcement event; politeness 1 is polite,
    // 2 assertive.
    const auto politeness = priority == PRIORITY::high ? 2 : 1;
    // Sent from the root path, the application object, since an announcement belongs to no
    // control.
    emit (ATSPI_OBJECTS_T::ROOT_PATH, OBJECT_EVENTS, "Announcement", "", politeness, 0, "s",
          [&] (DBUS_WRITER_T& out) { out.text (text); });
}

//==============================================================================
void ATSPI_EVENTS_T::focus_changed (const juce::AccessibilityHandler& handler)
{
    // hasFocus (false) asks about the handler itself, so a focus moving to one of its children
    // also counts as leaving it.
    if (! handler.hasFocus (false))
    {
        // The focus left without arriving elsewhere yet.
        if (objects.is_known (handler) && objects.path_of (&handler) == focused_path)
        {
            emit_state (focused_path, "focused", false);
            focused_path.clear();
        }
        return;
    }

    // A new screen shows with its first control focused: its window's children changed first.
    windows_changed();

    const auto path = objects.path_of (&handler);

    // A repeated notice for the object already focused sends nothing.
    if (path == focused_path)
        return;

    // The old focus is told it lost focus before the new one gains it, so clients never see two
    // focused objects.
    if (! focused_path.empty())
        emit_state (focused_path, "focused", false);

    focused_path = path;
    emit_state (path, "focused", true);
    emit (path, FOCUS_EVENTS, "Focus", "", 0, 0, "i", no_data);
}

void ATSPI_EVENTS_T::globalFocusChanged (juce::Component* focused)
{
    // nullptr when the focus has left the program's components.
    auto* window = focused == nullptr ? nullptr : focused->getTopLevelComponent();

    // Returns when the window is unchanged, except when a recorded active window has since been
    // deleted: its SafePointer then reads nullptr, matching a null window, yet its path must still
    // be deactivated.
    if (window == active_window.getComponent() && ! (window == nullptr && ! active_window_path.empty()))
        return;

    // Deactivates the recorded window when it is gone or differs from the new one.
    if (! active_window_path.empty() && (active_window == nullptr || window != active_window.getComponent()))
    {
        emit (active_window_path, WINDOW_EVENTS, "Deactivate", "", 0, 0, "s", [] (DBUS_WRITER_T& out) { out.text (""); });
        emit_state (active_window_path, "active", false);
        active_window_path.clear();
    }

    active_window = window;

    auto* handler = window == nullptr ? nullptr : window->getAccessibilityHandler();

    // A window without a handler is remembered but gets no path, so it is never activated or later
    // deactivated.
    if (handler == nullptr)
        return;

    active_window_path = objects.path_of (handler);
    emit_state (active_window_path, "active", true);
    emit (active_window_path, WINDOW_EVENTS, "Activate", "", 0, 0, "s",
          [&] (DBUS_WRITER_T& out) { out.text (handler->getTitle()); });

    // Read once the window is active, as screen readers present the focus of the active window.
    if (auto* focus = handler->getChildFocus(); focus != nullptr && focus != handler)
    {
        // Cleared so focus_changed reports the focus again even when the same control held it
        // before the window became inactive.
        focused_path.clear();
        focus_changed (*focus);
    }
}

void ATSPI_EVENTS_T::windows_changed()
{
    // The nullptr parent is the application object, whose children are the windows; each window's
    // own children are resynced next.
    children_changed (nullptr);

    for (auto* window : ATSPI_OBJECTS_T::children_of (nullptr))
        children_changed (window);
}

// Tells which children a parent gained and lost since clients were last told: they are removed at
// their old indexes and added at their new ones.
void ATSPI_EVENTS_T::children_changed (const juce::AccessibilityHandler* parent)
{
    const auto parent_path = objects.path_of (parent);
    const auto children = ATSPI_OBJECTS_T::children_of (parent);

    std::vector<std::string> paths;
    paths.reserve (children.size());

    for (auto* child : children)
        paths.push_back (objects.path_of (child));

    // operator[] makes an empty list on a parent's first visit, so that first call reports every
    // child as added.
    auto& known = window_children[parent_path];

    if (known == paths)
        return;

    // Removals run from the highest index down, so indexes still to be reported stay valid; known
    // [a, b, c] and now [a, c, d] remove b at 1, then add d at 2.
    for (int index = (int) known.size(); --index >= 0;)
        if (std::find (paths.begin(), paths.end(), known[(size_t) index]) == paths.end())
            emit (parent_path, OBJECT_EVENTS, "ChildrenChanged", "remove", index, 0, "(so)",
                  [&] (DBUS_WRITER_T& out) { out.reference (bus_name, known[(size_t) index]); });

    for (size_t index = 0; index < paths.size(); ++index)
        if (std::find (known.begin(), known.end(), paths[index]) == known.end())
            emit (parent_path, OBJECT_EVENTS, "ChildrenChanged", "add", (int) index, 0, "(so)",
                  [&] (DBUS_WRITER_T& out) { out.reference (bus_name, paths[index]); });

    known = paths;
}

// JUCE says only that a field's text changed: what was deleted and inserted is worked out from the
// text clients last knew, around the common beginning and end, in one pass over the characters.
void ATSPI_EVENTS_T::text_changed (const juce::AccessibilityHandler& handler)
{
    auto* text = handler.getTextInterface();

    if (text == nullptr)
        return;

    const auto path = objects.path_of (&handler);
    const auto now = characters_of (text->getAllText());
    // A field seen for the first time has an empty record, so its whole text is reported as
    // inserted.
    auto& known = field_texts[path];
    const auto before = std::exchange (known, now);

    const auto shorter = std::min (before.size(), now.size());
    size_t start = 0;

    // Counts the shared beginning of the old and new texts.
    while (start < shorter && before[start] == now[start])
        ++start;

    size_t tail = 0;

    // The shared end is limited to what the beginning left, so the two never overlap: "cat" to
    // "cart" gives start 2, tail 1, nothing removed and "r" added at 2; "aa" to "aaa" gives start
    // 2, tail 0, one "a" added at 2.
    while (tail < shorter - start && before[before.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;

    const auto removed = before.size() - start - tail;
    const auto added = now.size() - start - tail;

    // Deletion is reported before insertion, so a replacement reads as removing the old characters
    // and inserting the new ones at the same offset.
    if (removed > 0)
        emit (path, OBJECT_EVENTS, "TextChanged", "delete", (int) start, (int) removed, "s",
              [&] (DBUS_WRITER_T& out) { out.text (text_of (before, start, removed)); });

    if (added > 0)
        emit (path, OBJECT_EVENTS, "TextChanged", "insert", (int) start, (int) added, "s",
              [&] (DBUS_WRITER_T& out) { out.text (text_of (now, start, added)); });
}
} // namespace sonvella
