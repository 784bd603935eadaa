// How the decoder writes OPAQUE data as text: CDATA sections split where the bytes hold "]]>",
// and the device information in the Data of an item addressed to ./devinf10, 11 or 12.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "wbxml/byte_buffer.h"

namespace syncml::wbxml {

// How the opaque Data of an item addressed to the device information comes out.
enum class DevInfData : uint8_t {
    kNone,    // not such an item: CDATA
    kRaw,     // ./devinf11, ./devinf12: the WBXML bytes, for the message reader to take out and
              // decode on its own; XML text there is handed on encoded as that WBXML
    kInline,  // ./devinf10 (SyncML 1.0): decoded here, the DevInf document as XML text
};

// The form for an item whose LocURI is uri.
DevInfData DevInfDataOf(std::string_view uri);

// Appends the opaque bytes of a device-information item's Data in its form (version: the
// message's WBXML version byte, for an encoding). False, with nothing appended, for kNone and
// for a ./devinf10 opaque that is no DevInf document: those come out as CDATA.
bool AppendDevInfData(DevInfData form, const uint8_t* bytes, size_t length, uint8_t version, ByteBuffer& out);

// Appends the bytes as CDATA: one section, split wherever they hold "]]>" ("]]" ends one
// section, ">" opens the next), so that a reader joining the sections gets back exactly the
// bytes and the text encodes back to the same OPAQUE.
void AppendCDataSections(const uint8_t* bytes, size_t length, ByteBuffer& out);

}  // namespace syncml::wbxml
