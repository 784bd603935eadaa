// The phone's wire format: SyncML messages as WBXML or as XML text.
#pragma once

#include <string>
#include <string_view>

namespace syncml::sim {

enum class Codec { Wbxml, Xml };

// Turns a message text into the bytes that travel. XML text travels unchanged; WBXML is made
// by the library's converter (WBXML 1.2, with or without a string table). False when the
// converter refuses the text.
bool EncodeMessage(Codec codec, std::string_view xml, bool stringTable, std::string& wire);

// Turns received bytes back into message text. For WBXML, device information that a peer
// embeds as opaque WBXML inside the Data of a "./devinf11" or "./devinf12" item is decoded
// too and put in place as XML text, so that the whole message reads as one XML document.
// False, with error set, when the bytes cannot be decoded.
bool DecodeMessage(Codec codec, std::string_view wire, std::string& xml, std::string& error);

// The content type a client puts on its messages for the codec.
const char* ContentTypeOf(Codec codec);

}  // namespace syncml::sim
