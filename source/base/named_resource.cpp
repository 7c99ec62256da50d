#include "base/named_resource.h"

#include <BinaryData.h>

#include <cstring>

namespace sonvella
{
const char* get_named_resource (const char* name, int& size)
{
    size = 0;

    if (name == nullptr)
        return nullptr;

    // The generated lookup decides by a hash of the name alone, so another name with the same hash
    // would get a resource: only a name the list holds is looked up.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (std::strcmp (name, BinaryData::namedResourceList[i]) == 0)
            return BinaryData::getNamedResource (name, size);

    return nullptr;
}
} // namespace sonvella
