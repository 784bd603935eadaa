// Character data written as CDATA sections: splitting a section wherever the data holds "]]>"
// on writing, joining the sections back into the data on reading.
#pragma once

#include <string>
#include <string_view>

namespace syncml::model {

inline constexpr std::string_view kCDataOpen = "<![CDATA[";
inline constexpr std::string_view kCDataClose = "]]>";

// Appends bytes to out as CDATA: "<![CDATA[" bytes "]]>", where every "]]>" of the bytes is
// written "]]]]><![CDATA[>" (its "]]" ends one section and its ">" opens the next), so that a
// reader joining the sections gets back exactly the bytes. Bytes without "]]>" give the one
// section they always gave.
void AppendCData(std::string& out, std::string_view bytes);

// The number of bytes AppendCData appends for bytes.
std::size_t CDataSize(std::string_view bytes);

// Joins a run of CDATA sections. inner is the text from just after the first "<![CDATA[" to
// just before the last "]]>". When it holds "]]>", it is read as sections with text between
// them: section "]]>" text "<![CDATA[" section ... The text between sections may not hold
// '<'; its character references and the five named entities are decoded. Then out receives
// the joined data and true is returned. False when inner holds no "]]>", or is no such run
// (a writer that did not split "]]>" meant inner as it stands).
bool JoinCDataSections(std::string_view inner, std::string& out);

}  // namespace syncml::model
