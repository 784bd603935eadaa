// Shared vocabulary types of the public face.
#pragma once

#include <string>

// The library's growable 8-bit string: bytes in the host's character set
// (UTF-8 on this platform), no terminator counted in its length.
using CxString = std::string;
