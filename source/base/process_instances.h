// The process-wide single instances of the stand-alone program. Those still held at process exit
// are released in the reverse order of their declaration in process_instances.cpp: the menu bar
// model, the file logger, the URL-scheme handler, the updater.
//
// Only the types are named here. Each slot's deleter is declared with the slot and defined by the
// slot's owner (the updater, the URL-scheme handler and the menu bar in platform/, the file logger
// in file_log.cpp), so the one place that orders the releases includes none of them.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace sonvella
{
class FILE_LOGGER_T;
class MAIN_MENU_BAR_T;
class UPDATER_INTERFACE_T;
class URL_SCHEME_INTERFACE_T;

// A deleter for each slot. The converting constructor lets a slot take a std::unique_ptr made by
// the owner's factory.
template <typename OBJECT_T>
struct INSTANCE_DELETER_T
{
    INSTANCE_DELETER_T()
    noexcept = default;
    INSTANCE_DELETER_T (std::default_delete<OBJECT_T>)
    noexcept {}

    void operator() (OBJECT_T* object) const;
};

// Defined by each slot's owner.
template <>
void INSTANCE_DELETER_T<FILE_LOGGER_T>::operator() (FILE_LOGGER_T*) const;
template <>
void INSTANCE_DELETER_T<UPDATER_INTERFACE_T>::operator() (UPDATER_INTERFACE_T*) const;
template <>
void INSTANCE_DELETER_T<URL_SCHEME_INTERFACE_T>::operator() (URL_SCHEME_INTERFACE_T*) const;
template <>
void INSTANCE_DELETER_T<MAIN_MENU_BAR_T>::operator() (MAIN_MENU_BAR_T*) const;

template <typename OBJECT_T>
using INSTANCE_PTR_T = std::unique_ptr<OBJECT_T, INSTANCE_DELETER_T<OBJECT_T>>;

// The file logger's deleter stops it being JUCE's current logger before it is deleted, so no line
// reaches a dead logger.
INSTANCE_PTR_T<FILE_LOGGER_T>& file_logger_instance();
INSTANCE_PTR_T<UPDATER_INTERFACE_T>& updater_instance();
INSTANCE_PTR_T<URL_SCHEME_INTERFACE_T>& url_scheme_handler_instance();
INSTANCE_PTR_T<MAIN_MENU_BAR_T>& main_menu_bar_instance();

// Held while a line goes through JUCE's current logger and while the file logger is released, so
// a request thread that still writes a line during process exit never reaches a deleted logger.
// It is never destroyed itself.
juce::CriticalSection& logger_lock();
} // namespace sonvella
