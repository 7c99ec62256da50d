// Start-up time as a user sees it: starts a program and waits, on the X server, for its window of the
// given name to be mapped and then for the screen's centre pixel (where the centred window lands) to
// change from what the screen showed before, and then to stay the same for half a second. Prints one
// line: the milliseconds from the start to the mapped window, to the first painted picture, to the
// last change of the pixel, and the program's resident memory in KiB at the first picture; then
// ends the program. tests/bench/startup_time.py runs it in turns over several programs.
//
//   SonvellaStartupTime --name NAME [--timeout-ms T] -- PROGRAM [ARGUMENTS...]
#include "x_probe.h"

#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace
{
using x_probe::CLOCK_T;
constexpr auto SETTLE = std::chrono::milliseconds (500);

bool has_name (Display* display, Window window, const std::string& name)
{
    // The name as the window's WM_NAME holds it, in whatever encoding (UTF-8 for an ASCII name).
    XTextProperty property;

    if (XGetWMName (display, window, &property) == 0 || property.value == nullptr)
        return false;

    const auto same = name == std::string (reinterpret_cast<const char*> (property.value), property.nitems);
    XFree (property.value);
    return same;
}

long resident_kib (pid_t pid)
{
    std::ifstream status ("/proc/" + std::to_string (pid) + "/status");

    for (std::string line; std::getline (status, line);)
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::strtol (line.c_str() + 6, nullptr, 10);

    return -1;
}

// A mapped window may be gone by the time it is asked for its name.
int ignore_error (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    std::string name;
    int timeout_ms = 20000;
    int first_program_argument = -1;

    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];

        if (argument == "--")
        {
            first_program_argument = i + 1;
            break;
        }

        if (i + 1 >= argc)
            break;

        if (argument == "--name")
            name = argv[++i];
        else if (argument == "--timeout-ms")
            timeout_ms = std::atoi (argv[++i]);
    }

    if (name.empty() || first_program_argument < 0 || first_program_argument >= argc || timeout_ms <= 0)
    {
        std::fprintf (stderr, "usage: %s --name NAME [--timeout-ms T] -- PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }

    auto* display = x_probe::open_display();

    if (display == nullptr)
        return 1;

    XSetErrorHandler (ignore_error);
    const auto root = DefaultRootWindow (display);
    const x_probe::POINT_T centre { DisplayWidth (display, DefaultScreen (display)) / 2,
                                    DisplayHeight (display, DefaultScreen (display)) / 2 };
    XSelectInput (display, root, SubstructureNotifyMask);
    const auto before = x_probe::read_pixel (display, root, centre);
    XSync (display, False);

    const auto started = CLOCK_T::now();
    pid_t pid = 0;

    // The program's own output would mix with the figures.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init (&quiet);
    posix_spawn_file_actions_addopen (&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&quiet, 2, "/dev/null", O_WRONLY, 0);
    const auto spawned = posix_spawn (&pid, argv[first_program_argument], &quiet, nullptr, argv + first_program_argument, environ);
    posix_spawn_file_actions_destroy (&quiet);

    if (spawned != 0)
    {
        std::fprintf (stderr, "cannot start %s\n", argv[first_program_argument]);
        return 1;
    }

    const auto deadline = started + std::chrono::milliseconds (timeout_ms);
    std::optional<double> mapped_ms;
    std::optional<double> painted_ms;
    long rss = -1;

    // A window may be named only after it is mapped: every mapped window is asked again until one
    // carries the name.
    std::vector<Window> mapped_windows;

    while (! mapped_ms && CLOCK_T::now() < deadline)
    {
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);

            if (event.type == MapNotify)
                mapped_windows.push_back (event.xmap.window);
        }

        for (const auto window : mapped_windows)
            if (has_name (display, window, name))
                mapped_ms = x_probe::milliseconds_between (started, CLOCK_T::now());

        if (! mapped_ms)
        {
            pollfd descriptor { ConnectionNumber (display), POLLIN, 0 };
            ::poll (&descriptor, 1, 2);
        }
    }

    if (mapped_ms)
    {
        if (const auto painted = x_probe::wait_for_change (display, root, centre, before, deadline))
        {
            painted_ms = x_probe::milliseconds_between (started, painted->at);
            rss = resident_kib (pid);
        }
    }

    // The first picture may not be the last one of the start (a window laid out again at its real
    // size): the start has settled once the pixel has not changed for a while.
    auto settled_ms = painted_ms;
    auto last = x_probe::read_pixel (display, root, centre);
    auto last_change = CLOCK_T::now();

    while (painted_ms)
    {
        const auto change = x_probe::wait_for_change (display, root, centre, last, std::min (last_change + SETTLE, deadline));

        if (! change)
            break;

        last = change->pixel;
        last_change = change->at;
        settled_ms = x_probe::milliseconds_between (started, change->at);
    }

    kill (pid, SIGKILL);
    waitpid (pid, nullptr, 0);
    XCloseDisplay (display);

    if (! painted_ms)
    {
        std::printf ("timeout\n");
        return 0;
    }

    std::printf ("%.3f %.3f %.3f %ld\n", *mapped_ms, *painted_ms, *settled_ms, rss);
    return 0;
}
