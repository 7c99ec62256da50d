// Real pointer input for tests on the X display: moves the pointer and presses and releases the
// left button through the XTest extension on a connection of the test's own, as a mouse would.
// Each call returns once the server has acted on it, so the events are on their way to the
// windows under the pointer.
#pragma once

namespace sonvella::test
{
class FAKE_X_INPUT_T
{
public:
    FAKE_X_INPUT_T();
    ~FAKE_X_INPUT_T();

    FAKE_X_INPUT_T (const FAKE_X_INPUT_T&) = delete;
    FAKE_X_INPUT_T& operator= (const FAKE_X_INPUT_T&) = delete;

    // False when there is no display or it has no XTest extension.
    bool is_open() const noexcept { return display != nullptr; }

    // Root-window coordinates.
    void move_pointer (int x, int y);
    void press_button();
    void release_button();

private:
    void* display = nullptr;
};
} // namespace sonvella::test
