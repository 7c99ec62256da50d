// Start-up time as a user sees it: starts a program and waits, on the X server, for its window of the
// given name to be mapped and then for the screen's centre pixel (where the centred window lands) to
// change from what the screen showed before. Prints one line: the milliseconds from the start to the
// mapped window, to the painted window, and the program's resident memory in KiB at that moment;
// then ends the program. tests/bench/startup_time.py runs it in turns over several programs.
//
//   SonvellaStartupTime --name NAME [--timeout-ms T] -- PROGRAM [ARGUMENTS...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

extern char** environ;

namespace
{
using CLOCK_T = std::chrono::steady_clock;

unsigned long read_pixel (Display* display, Window root, int x, int y)
{
    auto* image = XGetImage (display, root, x, y, 1, 1, AllPlanes, ZPixmap);

    if (image == nullptr)
        return ~0ul;

    const auto value = XGetPixel (image, 0, 0);
    XDestroyImage (image);
    return value;
}

bool has_name (Display* display, Window window, const std::string& name)
{
    char* window_name = nullptr;

    if (XFetchName (display, window, &window_name) == 0 || window_name == nullptr)
        return false;

    const auto same = name == window_name;
    XFree (window_name);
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

double milliseconds_since (CLOCK_T::time_point start)
{
    return std::chrono::duration<double, std::milli> (CLOCK_T::now() - start).count();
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

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::fprintf (stderr, "cannot open the X display\n");
        return 1;
    }

    const auto root = DefaultRootWindow (display);
    const auto centre_x = DisplayWidth (display, DefaultScreen (display)) / 2;
    const auto centre_y = DisplayHeight (display, DefaultScreen (display)) / 2;
    XSelectInput (display, root, SubstructureNotifyMask);
    const auto before = read_pixel (display, root, centre_x, centre_y);
    XSync (display, False);

    const auto started = CLOCK_T::now();
    pid_t pid = 0;

    if (posix_spawn (&pid, argv[first_program_argument], nullptr, nullptr, argv + first_program_argument, environ) != 0)
    {
        std::fprintf (stderr, "cannot start %s\n", argv[first_program_argument]);
        return 1;
    }

    const auto deadline = started + std::chrono::milliseconds (timeout_ms);
    std::optional<double> mapped_ms;
    std::optional<double> painted_ms;
    long rss = -1;

    while (! mapped_ms && CLOCK_T::now() < deadline)
    {
        if (XPending (display) == 0)
        {
            pollfd descriptor { ConnectionNumber (display), POLLIN, 0 };
            ::poll (&descriptor, 1, 5);
            continue;
        }

        XEvent event;
        XNextEvent (display, &event);

        if (event.type == MapNotify && has_name (display, event.xmap.window, name))
            mapped_ms = milliseconds_since (started);
    }

    while (mapped_ms && ! painted_ms && CLOCK_T::now() < deadline)
    {
        if (read_pixel (display, root, centre_x, centre_y) != before)
        {
            painted_ms = milliseconds_since (started);
            rss = resident_kib (pid);
            break;
        }

        std::this_thread::sleep_for (std::chrono::microseconds (250));
    }

    kill (pid, SIGKILL);
    waitpid (pid, nullptr, 0);
    XCloseDisplay (display);

    if (! painted_ms)
    {
        std::printf ("timeout\n");
        return 0;
    }

    std::printf ("%.3f %.3f %ld\n", *mapped_ms, *painted_ms, rss);
    return 0;
}
