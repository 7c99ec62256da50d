// Start-up time as a user sees it: starts a program and waits, on the X server, for its window of the
// given name to be mapped and then for the screen's centre pixel (where the centred window lands) to
// change from what the screen showed before, and then to stay the same for half a second. Prints one
// line: the milliseconds from the start to the mapped window, to the first painted picture, to the
// last change of the pixel, and the program's resident memory in KiB at the first picture; then
// ends the program. tests/bench/startup_time.py runs it in turns over several programs.
//
//   SonvellaStartupTime --name NAME [--timeout-ms T] -- PROGRAM [ARGUMENTS...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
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
#include <vector>

extern char** environ;

namespace
{
using CLOCK_T = std::chrono::steady_clock;
constexpr int SETTLE_MS = 500;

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

    XSetErrorHandler (ignore_error);
    const auto root = DefaultRootWindow (display);
    const auto centre_x = DisplayWidth (display, DefaultScreen (display)) / 2;
    const auto centre_y = DisplayHeight (display, DefaultScreen (display)) / 2;
    XSelectInput (display, root, SubstructureNotifyMask);
    const auto before = read_pixel (display, root, centre_x, centre_y);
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
                mapped_ms = milliseconds_since (started);

        if (! mapped_ms)
        {
            pollfd descriptor { ConnectionNumber (display), POLLIN, 0 };
            ::poll (&descriptor, 1, 2);
        }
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

    // The first picture may not be the last one of the start (a window laid out again at its real
    // size): the start has settled once the pixel has not changed for a while.
    auto settled_ms = painted_ms;
    auto last = read_pixel (display, root, centre_x, centre_y);
    auto last_change = CLOCK_T::now();

    while (painted_ms && CLOCK_T::now() - last_change < std::chrono::milliseconds (SETTLE_MS) && CLOCK_T::now() < deadline)
    {
        if (const auto now = read_pixel (display, root, centre_x, centre_y); now != last)
        {
            last = now;
            last_change = CLOCK_T::now();
            settled_ms = milliseconds_since (started);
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

    std::printf ("%.3f %.3f %.3f %ld\n", *mapped_ms, *painted_ms, *settled_ms, rss);
    return 0;
}
