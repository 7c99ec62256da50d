/* Preloaded into a host (LD_PRELOAD), writes every connect() the process makes to the file
 * SONVELLA_CONNECT_LOG, one line each: "<from> <family> <address>", where <from> is "plugin" when
 * a return address on the calling thread's stack lies in the shared object whose path ends with
 * SONVELLA_CONNECT_MODULE (the plug-in's library, as "/Sonvella.so"), else "host"; <family> is
 * "unix", "inet" or "inet6" (or the number), and <address> the socket path ("@" first for an
 * abstract one) or "<address>:<port>". */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <pthread.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unwind.h>

typedef int (*CONNECT_T) (int, const struct sockaddr*, socklen_t);

struct FRAMES_T
{
    const char* module;
    int from_module;
    int depth;
};

static _Unwind_Reason_Code visit_frame (struct _Unwind_Context* context, void* argument)
{
    struct FRAMES_T* frames = argument;
    Dl_info info;
    const void* address = (const void*) _Unwind_GetIP (context);

    if (dladdr (address, &info) != 0 && info.dli_fname != NULL)
    {
        const size_t length = strlen (info.dli_fname), end = strlen (frames->module);

        if (length >= end && strcmp (info.dli_fname + length - end, frames->module) == 0)
            frames->from_module = 1;
    }

    return ++frames->depth < 256 ? _URC_NO_REASON : _URC_END_OF_STACK;
}

static void describe (const struct sockaddr* address, socklen_t length, char* text, size_t size)
{
    char host[INET6_ADDRSTRLEN] = "";

    if (address->sa_family == AF_UNIX)
    {
        const struct sockaddr_un* unix_address = (const struct sockaddr_un*) address;
        const size_t path_length = length > offsetof (struct sockaddr_un, sun_path) ? length - offsetof (struct sockaddr_un, sun_path) : 0;

        if (path_length > 0 && unix_address->sun_path[0] == 0)
            snprintf (text, size, "unix @%.*s", (int) path_length - 1, unix_address->sun_path + 1);
        else
            snprintf (text, size, "unix %.*s", (int) strnlen (unix_address->sun_path, path_length), unix_address->sun_path);
    }
    else if (address->sa_family == AF_INET)
    {
        const struct sockaddr_in* in = (const struct sockaddr_in*) address;
        inet_ntop (AF_INET, &in->sin_addr, host, sizeof (host));
        snprintf (text, size, "inet %s:%d", host, ntohs (in->sin_port));
    }
    else if (address->sa_family == AF_INET6)
    {
        const struct sockaddr_in6* in6 = (const struct sockaddr_in6*) address;
        inet_ntop (AF_INET6, &in6->sin6_addr, host, sizeof (host));
        snprintf (text, size, "inet6 %s:%d", host, ntohs (in6->sin6_port));
    }
    else
        snprintf (text, size, "%d -", (int) address->sa_family);
}

int connect (int socket, const struct sockaddr* address, socklen_t length)
{
    static CONNECT_T real_connect = NULL;
    static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    const char* log_path = getenv ("SONVELLA_CONNECT_LOG");
    const char* module = getenv ("SONVELLA_CONNECT_MODULE");

    if (real_connect == NULL)
        real_connect = (CONNECT_T) dlsym (RTLD_NEXT, "connect");

    if (log_path != NULL && address != NULL)
    {
        struct FRAMES_T frames = { module != NULL ? module : "/Sonvella.so", 0, 0 };
        char text[256];
        _Unwind_Backtrace (visit_frame, &frames);
        describe (address, length, text, sizeof (text));
        pthread_mutex_lock (&lock);
        FILE* log = fopen (log_path, "a");

        if (log != NULL)
        {
            fprintf (log, "%s %s\n", frames.from_module ? "plugin" : "host", text);
            fclose (log);
        }

        pthread_mutex_unlock (&lock);
    }

    return real_connect (socket, address, length);
}
