// Reading the messages of a session as XML text: parsing one, the text of a
// leaf, the status code the agent gave a command, whether a message is Final;
// and the WBXML of a text and back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "syncml/elements.h"

namespace syncml::test {

// Parses a message (XML text); null when it does not parse or lacks its header or body.
std::unique_ptr<CSyncMLEmtSyncML> ParseSent(const std::string& xml);
// Text of a leaf ("" when absent), up to its first zero byte.
std::string Text(CSyncMLEmt* leaf);
// Code of the first Status for the command in a message (-1: none, or the message does not parse).
int StatusFor(const std::string& xml, const std::string& cmd);
// Whether the message carries Final.
bool IsFinal(const std::string& xml);
// The change commands (Add, Replace, Delete...) inside the Syncs of a message, in
// document order; they belong to `doc`.
std::vector<CSyncMLEmtChange*> Changes(CSyncMLEmtSyncML& doc);

// WBXML (format version 1.2) of an XML text, with or without a string table; empty on failure.
std::string ToWbxml(const std::string& xml, bool stringTable = true);
// XML text of a WBXML message; empty on failure.
std::string FromWbxml(const std::string& wbxml);

}  // namespace syncml::test
