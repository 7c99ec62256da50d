// The Text and EditableText interfaces of a text field, on JUCE's text interface: its characters,
// caret and selection, the text around an offset, and edits that replace the field's text as typing
// would. A protected field shows only its mask characters.
#include "platform/accessibility/linux/atspi_call.h"
#include "platform/accessibility/linux/atspi_coordinates.h"
#include "platform/accessibility/linux/atspi_mapping.h"

#include <atspi/atspi-constants.h>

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
} // namespace

DBusMessage* answer_text (const ATSPI_CALL_T& call)
{
    auto* text = call.handler == nullptr ? nullptr : call.handler->getTextInterface();

    if (text == nullptr)
        return nullptr;

    const auto content = all_text (*text);
    const auto length = content.length();

    if (call.is ("GetText"))
    {
        dbus_int32_t start = 0, end = 0;

        if (! call.read (DBUS_TYPE_INT32, &start, DBUS_TYPE_INT32, &end))
            return call.invalid_arguments();

        const auto range = clamped (start, end, length);
        return call.reply_with ([&] (DBUS_WRITER_T& out) { out.text (content.substring (range.getStart(), range.getEnd())); });
    }

    if (call.is ("GetCharacterAtOffset"))
    {
        dbus_int32_t offset = 0;

        if (! call.read (DBUS_TYPE_INT32, &offset))
            return call.invalid_arguments();

        const auto character = offset >= 0 && offset < length ? (std::int32_t) content[offset] : 0;
        return call.reply_with ([&] (DBUS_WRITER_T& out) { out.int32 (character); });
    }

    if (call.is ("GetTextAtOffset") || call.is ("GetTextBeforeOffset") || call.is ("GetTextAfterOffset"))
    {
        dbus_int32_t offset = 0;
        dbus_uint32_t boundary = 0;

        if (! call.read (DBUS_TYPE_INT32, &offset, DBUS_TYPE_UINT32, &boundary))
            return call.invalid_arguments();

        const bool character = boundary == ATSPI_TEXT_BOUNDARY_CHAR;
        const bool word = boundary == ATSPI_TEXT_BOUNDARY_WORD_START || boundary == ATSPI_TEXT_BOUNDARY_WORD_END;
        auto range = stretch_at (content, offset, character, word);

        if (call.is ("GetTextBeforeOffset"))
            range = range.getStart() > 0 && (character || word) ? stretch_at (content, range.getStart() - 1, character, word)
                                                                : juce::Range<int>();
        else if (call.is ("GetTextAfterOffset"))
            range = range.getEnd() < length && (character || word) ? stretch_at (content, range.getEnd(), character, word)
                                                                   : juce::Range<int> (length, length);

        return reply_stretch (call, content, range);
    }

    if (call.is ("GetStringAtOffset"))
    {
        dbus_int32_t offset = 0;
        dbus_uint32_t granularity = 0;

        if (! call.read (DBUS_TYPE_INT32, &offset, DBUS_TYPE_UINT32, &granularity))
            return call.invalid_arguments();

        return reply_stretch (call, content, stretch_at (content, offset, granularity == GRANULARITY_CHAR, granularity == GRANULARITY_WORD));
    }

    if (call.is ("SetCaretOffset"))
    {
        dbus_int32_t offset = 0;

        if (! call.read (DBUS_TYPE_INT32, &offset))
            return call.invalid_arguments();

        text->setSelection (juce::Range<int>::emptyRange (juce::jlimit (0, length, offset)));
        return reply_boolean (call, true);
    }

    if (call.is ("GetNSelections"))
        return call.reply_with ([&] (DBUS_WRITER_T& out) { out.int32 (text->getSelection().isEmpty() ? 0 : 1); });

    if (call.is ("GetSelection"))
    {
        const auto selection = text->getSelection();
        return call.reply_with ([&] (DBUS_WRITER_T& out) {
            out.int32 (selection.isEmpty() ? 0 : selection.getStart()).int32 (selection.isEmpty() ? 0 : selection.getEnd());
        });
    }

    if (call.is ("AddSelection") || call.is ("SetSelection"))
    {
        dbus_int32_t number = 0, start = 0, end = 0;
        const bool read = call.is ("AddSelection") ? call.read (DBUS_TYPE_INT32, &start, DBUS_TYPE_INT32, &end)
                                                   : call.read (DBUS_TYPE_INT32, &number, DBUS_TYPE_INT32, &start, DBUS_TYPE_INT32, &end);

        if (! read)
            return call.invalid_arguments();

        text->setSelection (clamped (start, end, length));
        return reply_boolean (call, number == 0);
    }

    if (call.is ("RemoveSelection"))
    {
        text->setSelection (juce::Range<int>::emptyRange (text->getTextInsertionOffset()));
        return reply_boolean (call, true);
    }

    if (call.is ("GetCharacterExtents") || call.is ("GetRangeExtents"))
    {
        dbus_int32_t start = 0, end = 0;
        dbus_uint32_t coordinate_type = 0;
        const bool read = call.is ("GetRangeExtents")
            ? call.read (DBUS_TYPE_INT32, &start, DBUS_TYPE_INT32, &end, DBUS_TYPE_UINT32, &coordinate_type)
            : call.read (DBUS_TYPE_INT32, &start, DBUS_TYPE_UINT32, &coordinate_type);

        if (! read)
            return call.invalid_arguments();

        // One character, or none for an offset outside the text.
        auto range = clamped (start, end, length);

        if (call.is ("GetCharacterExtents"))
            range = start >= 0 && start < length ? juce::Range<int> (start, start + 1)
                                                 : juce::Range<int>::emptyRange (juce::jlimit (0, length, (int) start));

        const auto& displays = juce::Desktop::getInstance().getDisplays();
        const auto box = displays.logicalToPhysical (text->getTextBounds (range).getBounds());
        const juce::AccessibilityHandler* origin = nullptr;

        if (coordinate_type == ATSPI_COORD_TYPE_WINDOW)
            origin = ATSPI_OBJECTS_T::window_of (*call.handler);
        else if (coordinate_type != ATSPI_COORD_TYPE_SCREEN)
            origin = ATSPI_OBJECTS_T::parent_of (*call.handler);

        return reply_box (call, relative_area (box, origin == nullptr ? juce::Point<int>() : displays.logicalToPhysical (origin->getComponent().getScreenBounds()).getPosition()));
    }

    if (call.is ("GetOffsetAtPoint"))
    {
        dbus_int32_t x = 0, y = 0;
        dbus_uint32_t coordinate_type = 0;

        if (! call.read (DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y, DBUS_TYPE_UINT32, &coordinate_type))
            return call.invalid_arguments();

        const juce::AccessibilityHandler* origin = nullptr;

        if (coordinate_type == ATSPI_COORD_TYPE_WINDOW)
            origin = ATSPI_OBJECTS_T::window_of (*call.handler);
        else if (coordinate_type != ATSPI_COORD_TYPE_SCREEN)
            origin = ATSPI_OBJECTS_T::parent_of (*call.handler);

        const auto offset_of_origin = origin == nullptr ? juce::Point<int>()
                                                        : juce::Desktop::getInstance().getDisplays().logicalToPhysical (origin->getComponent().getScreenBounds()).getPosition();
        // No character lies outside the field.
        const auto point = logical_point (moved_point (x, y, offset_of_origin));
        const auto offset = call.handler->getComponent().getScreenBounds().contains (point) ? text->getOffsetAtPoint (point) : -1;
        return call.reply_with ([&] (DBUS_WRITER_T& out) { out.int32 (offset); });
    }

    if (call.is ("GetAttributes") || call.is ("GetAttributeRun"))
    {
        return call.reply_with ([&] (DBUS_WRITER_T& out) { out.empty_attributes().int32 (0).int32 (length); });
    }

    if (call.is ("GetDefaultAttributes") || call.is ("GetDefaultAttributeSet"))
        return call.reply_with ([] (DBUS_WRITER_T& out) { out.empty_attributes(); });

    return nullptr;
}

bool write_text_property (const ATSPI_CALL_T& call, const char* name, DBUS_WRITER_T& out)
{
    auto* text = call.handler == nullptr ? nullptr : call.handler->getTextInterface();

    if (text == nullptr)
        return false;

    const juce::String property (name);

    if (property == "CharacterCount")
        out.variant ("i", [&] (DBUS_WRITER_T& v) { v.int32 (text->getTotalNumCharacters()); });
    else if (property == "CaretOffset")
        out.variant ("i", [&] (DBUS_WRITER_T& v) { v.int32 (text->getTextInsertionOffset()); });
    else
        return false;

    return true;
}

DBusMessage* answer_editable_text (const ATSPI_CALL_T& call)
{
    auto* text = call.handler == nullptr ? nullptr : call.handler->getTextInterface();

    if (text == nullptr || text->isReadOnly())
        return nullptr;

    // Edits are the user's typing: only where the user could type.
    if (! is_within_reach (*call.handler))
        return call.out_of_reach();

    // A protected field's text reads as its mask: edits would write the mask back.
    if (text->isDisplayingProtectedText() && ! call.is ("SetTextContents"))
        return call.error (DBUS_ERROR_ACCESS_DENIED, "the text of a protected field cannot be edited in parts");

    const auto content = all_text (*text);
    const auto length = content.length();

    // The field takes an edit as it takes typing (its input filter applies), so it may take less
    // than was asked: the reply says whether it holds exactly the text asked for.
    const auto edit = [&] (const juce::String& wanted) {
        text->setText (wanted);
        return reply_boolean (call, all_text (*text) == wanted);
    };

    if (call.is ("SetTextContents"))
    {
        const char* contents = nullptr;

        if (! call.read (DBUS_TYPE_STRING, &contents))
            return call.invalid_arguments();

        return edit (juce::String::fromUTF8 (contents));
    }

    if (call.is ("InsertText"))
    {
        dbus_int32_t position = 0, count = 0;
        const char* inserted = nullptr;

        if (! call.read (DBUS_TYPE_INT32, &position, DBUS_TYPE_STRING, &inserted, DBUS_TYPE_INT32, &count))
            return call.invalid_arguments();

        auto addition = juce::String::fromUTF8 (inserted);

        if (count >= 0 && count < addition.length())
            addition = addition.substring (0, count);

        const auto at = juce::jlimit (0, length, (int) position);
        return edit (content.substring (0, at) + addition + content.substring (at));
    }

    if (call.is ("DeleteText") || call.is ("CutText") || call.is ("CopyText"))
    {
        dbus_int32_t start = 0, end = 0;

        if (! call.read (DBUS_TYPE_INT32, &start, DBUS_TYPE_INT32, &end))
            return call.invalid_arguments();

        const auto range = clamped (start, end, length);

        if (call.is ("CopyText") || call.is ("CutText"))
            juce::SystemClipboard::copyTextToClipboard (content.substring (range.getStart(), range.getEnd()));

        if (call.is ("CopyText"))
            return call.reply();

        return edit (content.substring (0, range.getStart()) + content.substring (range.getEnd()));
    }

    if (call.is ("PasteText"))
    {
        dbus_int32_t position = 0;

        if (! call.read (DBUS_TYPE_INT32, &position))
            return call.invalid_arguments();

        // The clipboard holds whatever another program put there: the field's filter refuses text
        // that is not well-formed.
        const auto at = juce::jlimit (0, length, (int) position);
        return edit (content.substring (0, at) + juce::SystemClipboard::getTextFromClipboard() + content.substring (at));
    }

    return nullptr;
}
} // namespace sonvella
