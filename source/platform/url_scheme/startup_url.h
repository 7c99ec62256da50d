// Finding the "sonvella://" link on the command line the program was started with, and handing it
// on; shared by every platform's URL-scheme handler.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace sonvella
{
inline constexpr const char* URL_SCHEME_PREFIX = "sonvella://";

// The link starting at the first "sonvella://" (case-sensitive) in command_line. When a double
// quote comes just before it, the link ends before the next double quote; otherwise before the
// next space; with neither, at the end of the text. Empty when there is no such link.
juce::String find_startup_url (const juce::String& command_line);

// Calls on_url once with the start-up link of command_line, after logging the link with its
// authorisation code hidden. Does nothing when there is no link or on_url is empty; a command line
// that is not UTF-8 text without NUL is refused whole, with one log line.
void deliver_startup_url (const juce::String& command_line, const std::function<void (const juce::String&)>& on_url);
} // namespace sonvella
