// A key table with one key its document leaves out.
#pragma once

namespace design_key
{
inline constexpr const char* fill = "fill";
inline constexpr const char* glow = "glow";
} // namespace design_key
