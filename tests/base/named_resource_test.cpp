/*
 * Checks the resources built into the program. get_named_resource gives a pointer and a byte count
 * for a name. The tests compare each one with its file in the source tree's resources folder,
 * probe names that must miss, and decode the image and the key to check their formats.
 */
#include "base/named_resource.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace sonvella
{
namespace
{
juce::File resource_file (const char* name)
{
    // The files are read from the resources folder under SONVELLA_SOURCE_DIR, so that folder must
    // be present when the test runs.
    return juce::File (SONVELLA_SOURCE_DIR).getChildFile ("resources").getChildFile (name);
}

juce::MemoryBlock lookup (const char* name)
{
    // A miss gives an empty block, so a missing resource fails the byte comparison instead of
    // crashing. The count is used only when the pointer is non-null.
    int size = -1;
    const auto* data = get_named_resource (name, size);
    return data == nullptr ? juce::MemoryBlock() : juce::MemoryBlock (data, (size_t) size);
}
} // namespace

TEST (NAMED_RESOURCE, EachResourceIsTheBytesOfItsFile)
{
    for (const auto& [resource, file] : { std::pair { "Sonvella_png", "Sonvella.png" },
                                          std::pair { "design_json", "design.json" },
                                          std::pair { "DSAPub_pem", "DSAPub.pem" } })
    {
        juce::MemoryBlock on_disk;
        ASSERT_TRUE (resource_file (file).loadFileAsData (on_disk)) << file;
        EXPECT_EQ (lookup (resource), on_disk) << resource;
    }

    // The JSON resource must begin with '{' at its very first byte, with nothing ahead of it.
    EXPECT_EQ (static_cast<const char*> (lookup ("design_json").getData())[0], '{');
}

TEST (NAMED_RESOURCE, UnknownEmptyAndNullNamesYieldNothing)
{
    // "design_jspO" has design_json's hash in the generated lookup (h = 31 h + byte: "o" + 1 and
    // "n" - 31), and "design_jso" is a held name's start.
    for (const char* name : { "design.json", "Design_json", "DESIGN_JSON", "design_json ", "design_jspO", "design_jso", "", (const char*) nullptr })
    {
        // Starting the count at 99 shows that a miss writes zero into it instead of leaving it
        // untouched.
        int size = 99;
        EXPECT_EQ (get_named_resource (name, size), nullptr) << (name == nullptr ? "null" : name);
        EXPECT_EQ (size, 0);
    }
}

TEST (NAMED_RESOURCE, ImageAndKeyHaveTheirFormats)
{
    const auto png = lookup ("Sonvella_png");
    const auto image = juce::ImageFileFormat::loadFrom (png.getData(), png.getSize());
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1024);
    EXPECT_EQ (image.getHeight(), 1024);
    EXPECT_TRUE (image.hasAlphaChannel());

    const auto pem = lookup ("DSAPub_pem").toString();
    auto lines = juce::StringArray::fromLines (pem.trimEnd());
    EXPECT_TRUE (pem.endsWith ("\n"));
    EXPECT_FALSE (pem.containsChar ('\r'));
    ASSERT_GE (lines.size(), 3);
    EXPECT_EQ (lines[0], "-----BEGIN PUBLIC KEY-----");
    EXPECT_EQ (lines[lines.size() - 1], "-----END PUBLIC KEY-----");
    // Every body line but the last must be a full 64 characters. The last body line may be
    // shorter, so the loop stops before it.
    for (int i = 1; i < lines.size() - 2; ++i)
        EXPECT_EQ (lines[i].length(), 64) << "line " << i;

    juce::MemoryOutputStream der;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (der, lines.joinIntoString ("", 1, lines.size() - 2)));
    // A DSA SubjectPublicKeyInfo carries the DSA algorithm identifier 1.2.840.10040.4.1.
    const unsigned char dsa_oid[] = { 0x06, 0x07, 0x2a, 0x86, 0x48, 0xce, 0x38, 0x04, 0x01 };
    const auto* bytes = static_cast<const unsigned char*> (der.getData());
    // std::search returns the end pointer when the sequence is absent, so a mismatch means the
    // identifier was found.
    EXPECT_NE (std::search (bytes, bytes + der.getDataSize(), std::begin (dsa_oid), std::end (dsa_oid)),
               bytes + der.getDataSize());
}
} // namespace sonvella
