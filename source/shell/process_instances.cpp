#include "shell/process_instances.h"

#include "platform/main_menu_bar.h"
#include "platform/updater_interface.h"
#include "platform/url_scheme_interface.h"

namespace sonvella
{
namespace
{
// Declared in the order updater, URL-scheme handler, file logger, menu bar model: static
// destruction releases a menu bar model still held first, then the file logger, so nothing is
// logged to a released file logger.
std::unique_ptr<UPDATER_INTERFACE_T> updater;
std::unique_ptr<URL_SCHEME_INTERFACE_T> url_scheme_handler;
FILE_LOGGER_PTR_T file_logger;
std::unique_ptr<MAIN_MENU_BAR_T> main_menu_bar;
} // namespace

juce::CriticalSection& logger_lock()
{
    static auto* const lock = new juce::CriticalSection();
    return *lock;
}

void FILE_LOGGER_DELETER_T::operator() (juce::FileLogger* logger) const
{
    const juce::ScopedLock hold (logger_lock());

    if (juce::Logger::getCurrentLogger() == logger)
        juce::Logger::setCurrentLogger (nullptr);

    delete logger;
}

FILE_LOGGER_PTR_T& file_logger_instance()
{
    return file_logger;
}

std::unique_ptr<UPDATER_INTERFACE_T>& updater_instance()
{
    return updater;
}

std::unique_ptr<URL_SCHEME_INTERFACE_T>& url_scheme_handler_instance()
{
    return url_scheme_handler;
}

std::unique_ptr<MAIN_MENU_BAR_T>& main_menu_bar_instance()
{
    return main_menu_bar;
}
} // namespace sonvella
