// Writes components in the shared line format: escaping or quoted-printable
// by dialect, parameters, base64 values, lines folded at 75 octets (never
// inside a UTF-8 character), CRLF line ends.
#pragma once
#include <string>

#include "content/component.h"
#include "content/line_reader.h"

namespace syncml::content {

struct WriteOptions {
    Dialect dialect = Dialect::k30;
    bool bareTypes = false;   // TYPE values as bare parameters (vCard 2.1)
    bool lowerTypes = false;  // TYPE values in lower case (vCard 4.0)
};

// Appends the object (BEGIN to END) to out.
void WriteObject(const Component& object, const WriteOptions& options, std::string& out);
std::string WriteObject(const Component& object, const WriteOptions& options);

}  // namespace syncml::content
