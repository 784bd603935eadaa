// The exported check of a peer's message: decoded (WBXML) and looked at as a
// SyncML document, with the reason in words when it is none.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "model/document_fault.h"
#include "syncml/convert.h"
#include "wbxml/wbxml.h"

namespace {

// The fault of the message, ok() for a usable one.
syncml::Error MessageFault(const unsigned char* msg, int len, bool isWbxml) {
    using syncml::Error;
    using syncml::ErrorCode;
    if (msg == nullptr || len < 1) return Error(ErrorCode::kNotSyncML, "empty message");
    if (!isWbxml) return syncml::model::FindDocumentFault({reinterpret_cast<const char*>(msg), std::size_t(len)});
    CWBXML converter(msg, len);
    unsigned char* out = nullptr;
    int outLen = 0;
    WAPXMLGenXMLParams_s params;
    if (!converter.WBXMLToXML(out, outLen, &params)) {
        Error error = converter.LastError();
        if (error.ok()) error = Error(ErrorCode::kMalformed);
        if (error.detail.empty()) error.detail = "WBXML";
        return error;
    }
    const std::unique_ptr<unsigned char[]> text(out);
    return syncml::model::FindDocumentFault({reinterpret_cast<const char*>(out), std::size_t(outLen)});
}

}  // namespace

int SyncMLCheckMessage(const unsigned char* msg, int len, int isWbxml, char* why, int whySize) {
    try {
        const syncml::Error fault = MessageFault(msg, len, isWbxml != 0);
        if (fault.ok()) return 1;
        if (why != nullptr && whySize > 0) {
            const std::string text = fault.Text();
            const std::size_t n = std::min(text.size(), std::size_t(whySize - 1));
            std::memcpy(why, text.data(), n);
            why[n] = '\0';
        }
        return 0;
    } catch (...) {
        if (why != nullptr && whySize > 0) why[0] = '\0';
        return 0;
    }
}
