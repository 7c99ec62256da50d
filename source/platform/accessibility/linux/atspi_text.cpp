// The Text and EditableText interfaces of a text field, on JUCE's text interface: its characters,
// caret and selection, the text around an offset, and edits that replace the field's text as typing
// would. A protected field shows only its mask characters.
#include "platform/accessibility/linux/atspi_coordinates.h"
#include "platform/accessibility/linux/atspi_interface.h"
#include "platform/accessibility/linux/atspi_mapping.h"

#include <atspi/atspi-constants.h>

#include <cstring>

namespace sonvella
{
namespace
{
// GetStringAtOffset's granularities (AtspiTextGranularity, declared beside GLib types): character
// and word; sentence, line and paragraph are the whole one-line field here.
constexpr dbus_uint32_t GRANULARITY_CHAR = 0;
constexpr dbus_uint32_t GRANULARITY_WORD = 1;

juce::String all_text (const juce::AccessibilityTextInterface& text)
{
    return text.getAllText();
}

// The whitespace-separated word around an offset, as [start, end).
juce::Range<int> word_at (const juce::String& text, int offset)
{
    const auto length = text.length();
    auto start = juce::jlimit (0, length, offset);
    auto end = start;

    while (start > 0 && ! juce::CharacterFunctions::isWhitespace (text[start - 1]))
        --start;

    while (end < length && ! juce::CharacterFunctions::isWhitespace (text[end]))
        ++end;

    // Words own the spaces that follow them.
    while (end < length && juce::CharacterFunctions::isWhitespace (text[end]))
        ++end;

    return { start, end };
}

// The stretch of text that a boundary or granularity names around an offset: one character, a
// word, or the whole line (a field has one).
juce::Range<int> stretch_at (const juce::String& text, int offset, bool character, bool word)
{
    const auto length = text.length();

    if (offset < 0 || offset > length)
        return {};

    if (character)
        return offset < length ? juce::Range<int> (offset, offset + 1) : juce::Range<int> (offset, offset);

    if (word)
        return word_at (text, offset);

    return { 0, length };
}

DBusMessage* reply_stretch (const ATSPI_CALL_T& call, const juce::String& text, juce::Range<int> range)
{
    return call.reply_with ([&] (DBUS_WRITER_T& out) {
        out.text (text.substring (range.getStart(), range.getEnd())).int32 (range.getStart()).int32 (range.getEnd());
    });
}

DBusMessage* reply_boolean (const ATSPI_CALL_T& call, bool value)
{
    return call.reply_with ([value] (DBUS_WRITER_T& out) { out.boolean (value); });
}

DBusMessage* reply_box (const ATSPI_CALL_T& call, juce::Rectangle<int> box)
{
    return call.reply_with ([&] (DBUS_WRITER_T& out) {
        out.structure ([&] (DBUS_WRITER_T& b) { b.int32 (box.getX()).int32 (box.getY()).int32 (box.getWidth()).int32 (box.getHeight()); });
    });
}

juce::Range<int> clamped (int start, int end, int length)
{
    if (end < 0)
        end = length;

    start = juce::jlimit (0, length, start);
    end = juce::jlimit (0, length, end);
    return { juce::jmin (start, end), juce::jmax (start, end) };
}

juce::AccessibilityTextInterface& text_of (const ATSPI_CALL_T& call)
{
    return *call.handler->getTextInterface();
}

// The physical screen position of the origin that a coordinate type names: the screen, the
// field's window or (for any other type) the field's parent.
juce::Point<int> origin_of (const ATSPI_CALL_T& call, dbus_uint32_t coordinate_type)
{
    const juce::AccessibilityHandler* origin = nullptr;

    if (coordinate_type == ATSPI_COORD_TYPE_WINDOW)
        origin = ATSPI_OBJECTS_T::window_of (*call.handler);
    else if (coordinate_type != ATSPI_COORD_TYPE_SCREEN)
        origin = ATSPI_OBJECTS_T::parent_of (*call.handler);

    return origin == nullptr ? juce::Point<int>()
                             : juce::Desktop::getInstance().getDisplays().logicalToPhysical (origin->getComponent().getScreenBounds()).getPosition();
}

//==============================================================================
DBusMessage* get_text (const ATSPI_CALL_T& call, dbus_int32_t start, dbus_int32_t end)
{
    const auto content = all_text (text_of (call));
    const auto range = clamped (start, end, content.length());
    return call.reply_with ([&] (DBUS_WRITER_T& out) { out.text (content.substring (range.getStart(), range.getEnd())); });
}

DBusMessage* get_character_at_offset (const ATSPI_CALL_T& call, dbus_int32_t offset)
{
    const auto content = all_text (text_of (call));
    const auto character = offset >= 0 && offset < content.length() ? (std::int32_t) content[offset] : 0;
    return call.reply_with ([&] (DBUS_WRITER_T& out) { out.int32 (character); });
}

// The stretch at, before or after an offset that a boundary type names.
enum class NEIGHBOUR_E
{
    at,
    before,
    after
};

template <NEIGHBOUR_E NEIGHBOUR>
DBusMessage* get_text_around_offset (const ATSPI_CALL_T& call, dbus_int32_t offset, dbus_uint32_t boundary)
{
    const auto content = all_text (text_of (call));
    const auto length = content.length();
    const bool character = boundary == ATSPI_TEXT_BOUNDARY_CHAR;
    const bool word = boundary == ATSPI_TEXT_BOUNDARY_WORD_START || boundary == ATSPI_TEXT_BOUNDARY_WORD_END;
    auto range = stretch_at (content, offset, character, word);

    if constexpr (NEIGHBOUR == NEIGHBOUR_E::before)
        range = range.getStart() > 0 && (character || word) ? stretch_at (content, range.getStart() - 1, character, word)
                                                            : juce::Range<int>();
    else if constexpr (NEIGHBOUR == NEIGHBOUR_E::after)
        range = range.getEnd() < length && (character || word) ? stretch_at (content, range.getEnd(), character, word)
                                                               : juce::Range<int> (length, length);

    return reply_stretch (call, content, range);
}

DBusMessage* get_string_at_offset (const ATSPI_CALL_T& call, dbus_int32_t offset, dbus_uint32_t granularity)
{
    const auto content = all_text (text_of (call));
    return reply_stretch (call, content, stretch_at (content, offset, granularity == GRANULARITY_CHAR, granularity == GRANULARITY_WORD));
}

DBusMessage* set_caret_offset (const ATSPI_CALL_T& call, dbus_int32_t offset)
{
    auto& text = text_of (call);
    text.setSelection (juce::Range<int>::emptyRange (juce::jlimit (0, all_text (text).length(), (int) offset)));
    return reply_boolean (call, true);
}

DBusMessage* get_n_selections (const ATSPI_CALL_T& call)
{
    return call.reply_with ([&] (DBUS_WRITER_T& out) { out.int32 (text_of (call).getSelection().isEmpty() ? 0 : 1); });
}

DBusMessage* get_selection (const ATSPI_CALL_T& call)
{
    const auto selection = text_of (call).getSelection();
    return call.reply_with ([&] (DBUS_WRITER_T& out) {
        out.int32 (selection.isEmpty() ? 0 : selection.getStart()).int32 (selection.isEmpty() ? 0 : selection.getEnd());
    });
}

// A field has one selection, number 0: the reply says whether that is the one that was set.
DBusMessage* set_selection (const ATSPI_CALL_T& call, dbus_int32_t number, dbus_int32_t start, dbus_int32_t end)
{
    auto& text = text_of (call);
    text.setSelection (clamped (start, end, all_text (text).length()));
    return reply_boolean (call, number == 0);
}

DBusMessage* add_selection (const ATSPI_CALL_T& call, dbus_int32_t start, dbus_int32_t end)
{
    return set_selection (call, 0, start, end);
}

DBusMessage* remove_selection (const ATSPI_CALL_T& call)
{
    auto& text = text_of (call);
    text.setSelection (juce::Range<int>::emptyRange (text.getTextInsertionOffset()));
    return reply_boolean (call, true);
}

DBusMessage* reply_range_box (const ATSPI_CALL_T& call, juce::Range<int> range, dbus_uint32_t coordinate_type)
{
    const auto box = juce::Desktop::getInstance().getDisplays().logicalToPhysical (text_of (call).getTextBounds (range).getBounds());
    return reply_box (call, relative_area (box, origin_of (call, coordinate_type)));
}

DBusMessage* get_range_extents (const ATSPI_CALL_T& call, dbus_int32_t start, dbus_int32_t end, dbus_uint32_t coordinate_type)
{
    return reply_range_box (call, clamped (start, end, all_text (text_of (call)).length()), coordinate_type);
}

// One character, or none for an offset outside the text.
DBusMessage* get_character_extents (const ATSPI_CALL_T& call, dbus_int32_t offset, dbus_uint32_t coordinate_type)
{
    const auto length = all_text (text_of (call)).length();
    const auto range = offset >= 0 && offset < length ? juce::Range<int> (offset, offset + 1)
                                                      : juce::Range<int>::emptyRange (juce::jlimit (0, length, (int) offset));
    return reply_range_box (call, range, coordinate_type);
}

DBusMessage* get_offset_at_point (const ATSPI_CALL_T& call, dbus_int32_t x, dbus_int32_t y, dbus_uint32_t coordinate_type)
{
    // No character lies outside the field.
    const auto point = logical_point (moved_point (x, y, origin_of (call, coordinate_type)));
    const auto offset = call.handler->getComponent().getScreenBounds().contains (point) ? text_of (call).getOffsetAtPoint (point) : -1;
    return call.reply_with ([&] (DBUS_WRITER_T& out) { out.int32 (offset); });
}

// The field's text has no attributes: one run without any over the whole text.
DBusMessage* get_attribute_run (const ATSPI_CALL_T& call)
{
    const auto length = all_text (text_of (call)).length();
    return call.reply_with ([&] (DBUS_WRITER_T& out) { out.empty_attributes().int32 (0).int32 (length); });
}

DBusMessage* get_default_attributes (const ATSPI_CALL_T& call)
{
    return call.reply_with ([] (DBUS_WRITER_T& out) { out.empty_attributes(); });
}

bool has_text (const ATSPI_CALL_T& call)
{
    return call.handler != nullptr && call.handler->getTextInterface() != nullptr;
}

bool write_text_property (const ATSPI_CALL_T& call, const char* name, DBUS_WRITER_T& out)
{
    auto& text = text_of (call);
    const juce::String property (name);

    if (property == "CharacterCount")
        out.variant ("i", [&] (DBUS_WRITER_T& v) { v.int32 (text.getTotalNumCharacters()); });
    else if (property == "CaretOffset")
        out.variant ("i", [&] (DBUS_WRITER_T& v) { v.int32 (text.getTextInsertionOffset()); });
    else
        return false;

    return true;
}

constexpr ATSPI_METHOD_T TEXT_METHODS[] {
    atspi_method<get_text> ("GetText"),
    atspi_method<get_character_at_offset> ("GetCharacterAtOffset"),
    atspi_method<get_text_around_offset<NEIGHBOUR_E::at>> ("GetTextAtOffset"),
    atspi_method<get_text_around_offset<NEIGHBOUR_E::before>> ("GetTextBeforeOffset"),
    atspi_method<get_text_around_offset<NEIGHBOUR_E::after>> ("GetTextAfterOffset"),
    atspi_method<get_string_at_offset> ("GetStringAtOffset"),
    atspi_method<set_caret_offset> ("SetCaretOffset"),
    atspi_method_ignoring_arguments ("GetNSelections", get_n_selections),
    atspi_method_ignoring_arguments ("GetSelection", get_selection),
    atspi_method<add_selection> ("AddSelection"),
    atspi_method<set_selection> ("SetSelection"),
    atspi_method_ignoring_arguments ("RemoveSelection", remove_selection),
    atspi_method<get_character_extents> ("GetCharacterExtents"),
    atspi_method<get_range_extents> ("GetRangeExtents"),
    atspi_method<get_offset_at_point> ("GetOffsetAtPoint"),
    atspi_method_ignoring_arguments ("GetAttributes", get_attribute_run),
    atspi_method_ignoring_arguments ("GetAttributeRun", get_attribute_run),
    atspi_method_ignoring_arguments ("GetDefaultAttributes", get_default_attributes),
    atspi_method_ignoring_arguments ("GetDefaultAttributeSet", get_default_attributes),
};

//==============================================================================
constexpr const char* SET_TEXT_CONTENTS = "SetTextContents";

// The field takes an edit as it takes typing (its input filter applies), so it may take less than
// was asked: the reply says whether it holds exactly the text asked for.
DBusMessage* edit (const ATSPI_CALL_T& call, const juce::String& wanted)
{
    auto& text = text_of (call);
    text.setText (wanted);
    return reply_boolean (call, all_text (text) == wanted);
}

DBusMessage* set_text_contents (const ATSPI_CALL_T& call, const char* contents)
{
    return edit (call, juce::String::fromUTF8 (contents));
}

DBusMessage* insert_text (const ATSPI_CALL_T& call, dbus_int32_t position, const char* inserted, dbus_int32_t count)
{
    const auto content = all_text (text_of (call));
    auto addition = juce::String::fromUTF8 (inserted);

    if (count >= 0 && count < addition.length())
        addition = addition.substring (0, count);

    const auto at = juce::jlimit (0, content.length(), (int) position);
    return edit (call, content.substring (0, at) + addition + content.substring (at));
}

// The stretch of the field's text between two offsets, in order and inside the text.
juce::Range<int> range_of (const ATSPI_CALL_T& call, dbus_int32_t start, dbus_int32_t end)
{
    return clamped (start, end, all_text (text_of (call)).length());
}

DBusMessage* delete_range (const ATSPI_CALL_T& call, juce::Range<int> range)
{
    const auto content = all_text (text_of (call));
    return edit (call, content.substring (0, range.getStart()) + content.substring (range.getEnd()));
}

void copy_range (const ATSPI_CALL_T& call, juce::Range<int> range)
{
    juce::SystemClipboard::copyTextToClipboard (all_text (text_of (call)).substring (range.getStart(), range.getEnd()));
}

DBusMessage* delete_text (const ATSPI_CALL_T& call, dbus_int32_t start, dbus_int32_t end)
{
    return delete_range (call, range_of (call, start, end));
}

DBusMessage* cut_text (const ATSPI_CALL_T& call, dbus_int32_t start, dbus_int32_t end)
{
    const auto range = range_of (call, start, end);
    copy_range (call, range);
    return delete_range (call, range);
}

DBusMessage* copy_text (const ATSPI_CALL_T& call, dbus_int32_t start, dbus_int32_t end)
{
    copy_range (call, range_of (call, start, end));
    return call.reply();
}

DBusMessage* paste_text (const ATSPI_CALL_T& call, dbus_int32_t position)
{
    // The clipboard holds whatever another program put there: the field's filter refuses text
    // that is not well-formed.
    const auto content = all_text (text_of (call));
    const auto at = juce::jlimit (0, content.length(), (int) position);
    return edit (call, content.substring (0, at) + juce::SystemClipboard::getTextFromClipboard() + content.substring (at));
}

bool has_editable_text (const ATSPI_CALL_T& call)
{
    return has_text (call) && ! text_of (call).isReadOnly();
}

DBusMessage* refuse_edit (const ATSPI_CALL_T& call, const ATSPI_METHOD_T& method)
{
    // Edits are the user's typing: only where the user could type.
    if (! is_within_reach (*call.handler))
        return call.out_of_reach();

    // A protected field's text reads as its mask: edits would write the mask back.
    if (text_of (call).isDisplayingProtectedText() && std::strcmp (method.name, SET_TEXT_CONTENTS) != 0)
        return call.error (DBUS_ERROR_ACCESS_DENIED, "the text of a protected field cannot be edited in parts");

    return nullptr;
}

constexpr ATSPI_METHOD_T EDITABLE_TEXT_METHODS[] {
    atspi_method<set_text_contents> (SET_TEXT_CONTENTS),
    atspi_method<insert_text> ("InsertText"),
    atspi_method<delete_text> ("DeleteText"),
    atspi_method<cut_text> ("CutText"),
    atspi_method<copy_text> ("CopyText"),
    atspi_method<paste_text> ("PasteText"),
};
} // namespace

const ATSPI_INTERFACE_T ATSPI_TEXT_INTERFACE =
    ATSPI_INTERFACE_T { ATSPI_DBUS_INTERFACE_TEXT, has_text }.with_methods (TEXT_METHODS).with_properties (write_text_property);

const ATSPI_INTERFACE_T ATSPI_EDITABLE_TEXT_INTERFACE =
    ATSPI_INTERFACE_T { ATSPI_DBUS_INTERFACE_EDITABLE_TEXT, has_editable_text }.with_methods (EDITABLE_TEXT_METHODS).with_refusal (refuse_edit);
} // namespace sonvella
