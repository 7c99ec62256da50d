// The sizes of the program's window and of the editor inside it: one set of limits for both, the
// design's 1280 x 720 canvas as the first size, and the height of the stand-alone menu bar.
#pragma once

namespace sonvella
{
inline constexpr int WINDOW_INITIAL_WIDTH = 1280;
inline constexpr int WINDOW_INITIAL_HEIGHT = 720;
inline constexpr int WINDOW_MIN_WIDTH = 640;
inline constexpr int WINDOW_MIN_HEIGHT = 480;
inline constexpr int WINDOW_MAX_WIDTH = 4096;
inline constexpr int WINDOW_MAX_HEIGHT = 3072;
// The editor keeps the design's proportions.
inline constexpr double EDITOR_ASPECT_RATIO = 16.0 / 9.0;
inline constexpr int MENU_BAR_HEIGHT = 24;
} // namespace sonvella
