// Lookup of the data files compiled into the program ("design_json", "DSAPub_pem",
// "Sonvella_png"): the block's address, or null for an unknown, empty or null name.
#pragma once

namespace sonvella
{
// Writes the block's size to `size` (0 when not found). The block lives for the whole run.
const char* get_named_resource (const char* name, int& size);
} // namespace sonvella
