// Small readers of a peer's elements shared by the engine and the agents:
// location texts, decimal numbers and leaf texts, all safe on absent parts.
#pragma once

#include <string>

#include "syncml/elements.h"
#include "syncml/types.h"

namespace syncml::model {

// Decimal value of text (leading blanks and sign allowed, digits up to the
// first other byte), clamped to the int range; 0 for null or no digits.
int ToInt(const char* text);

// The text of a leaf up to its first zero byte; empty when absent or empty.
CxString LeafText(CSyncMLEmt* leaf);

// The LocURI text of a Target, Source or SourceParent; empty when absent.
CxString LocURIOf(CSyncMLEmtLocation* location);
CxString LocNameOf(CSyncMLEmtLocation* location);

// A command's CmdID as a number (0 when absent).
int CmdIDOf(CSyncMLEmt* cmdID);

// Null for an empty string, else its text: for setters that skip empty values.
inline const char* NonEmpty(const CxString& s) { return s.empty() ? nullptr : s.c_str(); }

}  // namespace syncml::model
