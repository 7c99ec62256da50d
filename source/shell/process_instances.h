// The process-wide single instances of the stand-alone program. Those still held at process exit
// are released in the reverse order of their declaration in process_instances.cpp: the menu bar
// model, the file logger, the URL-scheme handler, the updater.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace sonvella
{
class MAIN_MENU_BAR_T;
class UPDATER_INTERFACE_T;
class URL_SCHEME_INTERFACE_T;

// Stops being JUCE's current logger before it is deleted, so no line reaches a dead logger.
struct FILE_LOGGER_DELETER_T
{
    void operator() (juce::FileLogger* logger) const;
};

using FILE_LOGGER_PTR_T = std::unique_ptr<juce::FileLogger, FILE_LOGGER_DELETER_T>;

FILE_LOGGER_PTR_T& file_logger_instance();
std::unique_ptr<UPDATER_INTERFACE_T>& updater_instance();
std::unique_ptr<URL_SCHEME_INTERFACE_T>& url_scheme_handler_instance();
std::unique_ptr<MAIN_MENU_BAR_T>& main_menu_bar_instance();

// Held while a line goes through JUCE's current logger and while the file logger is released, so
// a request thread that still writes a line during process exit never reaches a deleted logger.
// It is never destroyed itself.
juce::CriticalSection& logger_lock();
} // namespace sonvella
