#include "base/named_resource.h"

#include <BinaryData.h>

namespace sonvella
{
const char* get_named_resource (const char* name, int& size)
{
    size = 0;

    if (name == nullptr || *name == '\0')
        return nullptr;

    return BinaryData::getNamedResource (name, size);
}
} // namespace sonvella
