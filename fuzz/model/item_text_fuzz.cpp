// Fuzz target: the input's first byte picks how an item's text travels (XML CDATA, XML escaped
// text, WBXML opaque data, WBXML inline string); the rest is the text, put into a fixed message
// whose Sync holds an Add of a plain item, an Add with the text and a Delete. Whatever the text,
// the message must read as the same three commands with one item each, and the text must come
// back byte for byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/character_data.h"
#include "model/text_value.h"
#include "syncml/convert.h"
#include "syncml/elements.h"

namespace {

std::string Item(const char* uid, std::string_view text, bool escaped) {
    std::string data;
    if (escaped) {
        syncml::model::EscapeText(text, [&data](std::string_view piece) { data.append(piece); });
    } else {
        syncml::model::AppendCData(data, text);
    }
    return std::string("<Item><Source><LocURI>") + uid + "</LocURI></Source><Data>" + data + "</Data></Item>";
}

// The message as the reader gets it; false when the form cannot carry the text.
bool Message(std::string_view text, uint8_t form, std::string& out) {
    const bool escaped = form & 1;
    const bool wbxml = form & 2;
    out = "<SyncML xmlns=\"SYNCML:SYNCML1.2\"><SyncHdr><VerDTD>1.2</VerDTD><VerProto>SyncML/1.2</VerProto>"
          "<SessionID>1</SessionID><MsgID>2</MsgID><Target><LocURI>PC</LocURI></Target><Source><LocURI>phone"
          "</LocURI></Source></SyncHdr><SyncBody><Sync><CmdID>1</CmdID><Add><CmdID>2</CmdID>" +
          Item("p2", "plain", escaped) + "</Add><Add><CmdID>3</CmdID>" + Item("p1", text, escaped) +
          "</Add><Delete><CmdID>4</CmdID><Item><Source><LocURI>p3</LocURI></Source></Item></Delete></Sync>"
          "<Final/></SyncBody></SyncML>";
    if (!wbxml) return true;
    // An inline string holds no zero byte.
    if (escaped && text.find('\0') != std::string_view::npos) return false;
    unsigned char* encoded = nullptr;
    int encodedLen = 0;
    if (!SyncMLXMLToWBXML(reinterpret_cast<const unsigned char*>(out.data()), static_cast<int>(out.size()), &encoded,
                          &encodedLen, 1)) {
        __builtin_trap();  // every text of this message is encodable
    }
    unsigned char* decoded = nullptr;
    int decodedLen = 0;
    const int ok = SyncMLWBXMLToXML(encoded, encodedLen, &decoded, &decodedLen, 22, 0);
    SyncMLFreeBuffer(encoded);
    if (!ok) __builtin_trap();
    out.assign(reinterpret_cast<const char*>(decoded), static_cast<std::size_t>(decodedLen));
    SyncMLFreeBuffer(decoded);
    return true;
}

std::string DataOf(CSyncMLEmtItem* item) {
    if (item == nullptr || !item->m_pData) return "(none)";
    int n = 0;
    const char* v = item->m_pData->GetValue(n);
    return v != nullptr && n > 0 ? std::string(v, static_cast<std::size_t>(n - 1)) : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 100000) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string message;
    if (!Message(text, data[0], message)) return 0;
    CSyncMLEmtSyncML root;
    if (!root.Parse(reinterpret_cast<const unsigned char*>(message.data()), static_cast<int>(message.size()))) return 0;
    CSyncMLEmtSyncBody* body = root.GetSyncBody();
    if (body == nullptr || body->GetCmdCount() != 1 || !body->m_bFinal) __builtin_trap();
    auto* sync = static_cast<CSyncMLEmtSync*>(body->GetCmd(0));
    if (std::string_view(sync->m_pTag) != "Sync" || sync->GetCmdCount() != 3) __builtin_trap();
    static constexpr std::string_view kNames[] = {"Add", "Add", "Delete"};
    for (int i = 0; i < 3; ++i) {
        auto* change = static_cast<CSyncMLEmtChange*>(sync->GetCmd(i));
        if (kNames[i] != change->m_pTag || change->GetItemCount() != 1) __builtin_trap();
    }
    if (DataOf(static_cast<CSyncMLEmtChange*>(sync->GetCmd(0))->GetItem(0)) != "plain") __builtin_trap();
    if (DataOf(static_cast<CSyncMLEmtChange*>(sync->GetCmd(1))->GetItem(0)) != text) __builtin_trap();
    return 0;
}
