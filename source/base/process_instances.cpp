#include "base/process_instances.h"

namespace sonvella
{
namespace
{
// Declared in the order updater, URL-scheme handler, file logger, menu bar model: static
// destruction releases a menu bar model still held first, then the file logger, so nothing is
// logged to a released file logger.
INSTANCE_PTR_T<UPDATER_INTERFACE_T> updater;
INSTANCE_PTR_T<URL_SCHEME_INTERFACE_T> url_scheme_handler;
INSTANCE_PTR_T<FILE_LOGGER_T> file_logger;
INSTANCE_PTR_T<MAIN_MENU_BAR_T> main_menu_bar;
} // namespace

juce::CriticalSection& logger_lock()
{
    static auto* const lock = new juce::CriticalSection();
    return *lock;
}

INSTANCE_PTR_T<FILE_LOGGER_T>& file_logger_instance()
{
    return file_logger;
}

INSTANCE_PTR_T<UPDATER_INTERFACE_T>& updater_instance()
{
    return updater;
}

INSTANCE_PTR_T<URL_SCHEME_INTERFACE_T>& url_scheme_handler_instance()
{
    return url_scheme_handler;
}

INSTANCE_PTR_T<MAIN_MENU_BAR_T>& main_menu_bar_instance()
{
    return main_menu_bar;
}
} // namespace sonvella
