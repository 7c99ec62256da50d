/*
 * On Windows, the program's URL-scheme handler is the registry-based one, made with no arguments.
 */
#include "platform/url_scheme/windows/url_scheme_handler_win.h"

namespace sonvella
{
std::unique_ptr<URL_SCHEME_INTERFACE_T> create_url_scheme_handler()
{
    return std::make_unique<URL_SCHEME_HANDLER_WIN_T>();
}
} // namespace sonvella
