// Helpers of the converter tests: byte strings, encode/decode through CWBXML, a small XML tree.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wbxml/wbxml.h"

namespace syncml::wbxml::test {

// Bytes from a list of values and strings: B({0x02, 0xA4, 0x01}) + "text".
std::string B(std::initializer_list<int> values);
std::string Hex(const std::string& bytes);

// Encodes through CWBXML; nullopt when the conversion reports failure.
std::optional<std::string> Encode(const std::string& xml, bool stringTable = false, int version = 2,
                                  bool keepWhiteSpace = false);
// Decodes through CWBXML; nullopt when the conversion reports failure.
std::optional<std::string> Decode(const std::string& wbxml, int language = WBXML_LANG_SYNCML12,
                                  int kind = WBXML_GEN_COMPACT, int indentWidth = 3);

// The bytes between the first "<Data>" after the ./devinf12 (else ./devinf11) LocURI and the next
// "</Data>", as the message reader takes them out; empty when there is none.
std::string DevInfBytes(const std::string& xml);
// The decoded text with those raw bytes replaced by their own decoding (DevInf 1.2 code).
std::string WithDevInfDecoded(const std::string& xml);

std::string ReadFile(const std::string& path);
std::string DataPath(const std::string& name);  // a file of tests/wbxml/data

// A parsed XML element: name, text (concatenated text and CDATA contents) and children.
// Namespace attributes are dropped; text of elements with children is ignored when blank.
struct Node {
    std::string name;
    std::string text;
    std::vector<Node> children;
    bool operator==(const Node&) const = default;
};
// Parses XML text loosely (declaration, DOCTYPE, comments skipped; entities kept as written
// unless decodeEntities). nullopt on malformed text.
std::optional<Node> ParseTree(const std::string& xml, bool decodeEntities = false);
std::string Dump(const Node& node, int level = 0);
// The first descendant (depth first) with that name, or null.
const Node* Find(const Node& node, const std::string& name);

}  // namespace syncml::wbxml::test
