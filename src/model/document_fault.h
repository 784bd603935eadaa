// Where a peer's message stops being a SyncML message: the first element that
// is not closed, a missing root, header or body, with its byte offset, so that
// a session that cannot use a message says where it went wrong.
#pragma once

#include <string_view>

#include "platform/error.h"

namespace syncml::model {

// The first fault of xml as a SyncML message (code kNotSyncML, detail in
// words, offset of the element at fault); an Error that is ok() when the
// elements are well nested and the root SyncML holds a SyncHdr and a SyncBody.
Error FindDocumentFault(std::string_view xml);

}  // namespace syncml::model
