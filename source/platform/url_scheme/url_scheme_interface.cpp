/*
 * Deletes a URL-scheme handler through the interface's virtual destructor, so each platform's
 * handler is destroyed whole.
 */
#include "platform/url_scheme/url_scheme_interface.h"

#include "base/process_instances.h"

namespace sonvella
{
template <>
void INSTANCE_DELETER_T<URL_SCHEME_INTERFACE_T>::operator() (URL_SCHEME_INTERFACE_T* handler) const
{
    delete handler;
}
} // namespace sonvella
