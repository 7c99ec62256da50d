// Another X client holding the clipboard, for tests: on a connection and a thread of its own it owns
// the CLIPBOARD selection and hands out exactly the given bytes as UTF8_STRING (and STRING) to
// whoever asks, as any program of the desktop could, until it is destroyed.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace sonvella::test
{
class X_SELECTION_OWNER_T
{
public:
    explicit X_SELECTION_OWNER_T (std::string bytes);
    ~X_SELECTION_OWNER_T();

    X_SELECTION_OWNER_T (const X_SELECTION_OWNER_T&) = delete;
    X_SELECTION_OWNER_T& operator= (const X_SELECTION_OWNER_T&) = delete;

    // False when there is no display or the selection could not be taken.
    bool owns_clipboard() const noexcept { return owning; }

    // How many times a client was handed the bytes.
    int times_read() const noexcept { return reads; }

private:
    const std::string bytes;
    void* display = nullptr;
    unsigned long window = 0;
    bool owning = false;
    std::atomic<bool> stopping { false };
    std::atomic<int> reads { 0 };
    std::thread server;

    void serve();
};
} // namespace sonvella::test
