// A stand-in for another plug-in built with the same framework, as a host may load it before ours
// with RTLD_GLOBAL: it exports the names the framework's embedded-data generator gives every
// project (BinaryData::getNamedResource, BinaryData::design_json, ...), holding none of ours. A
// plug-in that exports or looks up those names in the process's global scope would find these.
namespace BinaryData
{
extern const char* Sonvella_png;
extern const char* design_json;
extern const char* DSAPub_pem;
extern const char* namedResourceList[];
extern const char* originalFilenames[];
const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes);
const char* getNamedResourceOriginalFilename (const char* resourceNameUTF8);

const char* Sonvella_png = "";
const char* design_json = "";
const char* DSAPub_pem = "";
const char* namedResourceList[] = { "other_png" };
const char* originalFilenames[] = { "other.png" };

const char* getNamedResource (const char*, int& dataSizeInBytes)
{
    dataSizeInBytes = 0;
    return nullptr;
}

const char* getNamedResourceOriginalFilename (const char*)
{
    return nullptr;
}
} // namespace BinaryData
