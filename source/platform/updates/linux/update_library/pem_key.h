// The structural check the update library makes on the public key it is given.
#pragma once

#include <juce_core/juce_core.h>

namespace sonvella
{
// True for one PEM public-key block and nothing else around it but blanks:
// "-----BEGIN PUBLIC KEY-----", base64 lines (standard alphabet, "=" padding only at the very
// end, a multiple of four characters in all), "-----END PUBLIC KEY-----". The decoded bytes must
// be non-empty and start like a DER SEQUENCE (0x30). No cryptography: the key's contents are
// not examined further.
bool is_pem_public_key (const char* text);
} // namespace sonvella
