/*
 * Builds the Linux URL scheme handler from this process's command line and the path of its running
 * executable, both read when it is created.
 */
#include "platform/url_scheme/linux/url_scheme_handler_linux.h"

namespace sonvella
{
std::unique_ptr<URL_SCHEME_INTERFACE_T> create_url_scheme_handler()
{
    return std::make_unique<URL_SCHEME_HANDLER_LINUX_T> (read_process_command_line(),
                                                         read_running_executable());
}
} // namespace sonvella
