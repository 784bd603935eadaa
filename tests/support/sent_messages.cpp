// Reading the messages of a session as XML text, and their WBXML.
#include "support/sent_messages.h"

#include <cstring>

#include "wbxml/wbxml.h"

namespace syncml::test {

std::unique_ptr<CSyncMLEmtSyncML> ParseSent(const std::string& xml) {
    auto doc = std::make_unique<CSyncMLEmtSyncML>();
    // An empty text is turned away before Parse runs, and a document that parses without both
    // SyncHdr and SyncBody is dropped, so callers can use both without checking.
    if (xml.empty() || !doc->Parse(reinterpret_cast<const unsigned char*>(xml.data()), static_cast<int>(xml.size())) ||
        doc->GetSyncHdr() == nullptr || doc->GetSyncBody() == nullptr) {
        return nullptr;
    }
    return doc;
}

std::string Text(CSyncMLEmt* leaf) {
    if (leaf == nullptr) return {};
    int n = 0;
    const char* v = leaf->GetValue(n);
    if (v == nullptr) return {};
    // strnlen caps the scan at the length GetValue reports: a value with a zero byte inside is cut
    // there, and one with none within n bytes is taken whole.
    return std::string(v, strnlen(v, static_cast<std::size_t>(n)));
}

int StatusFor(const std::string& xml, const std::string& cmd) {
    auto doc = ParseSent(xml);
    if (!doc) return -1;
    for (int i = 0; i < doc->GetSyncBody()->GetCmdCount(); ++i) {
        CSyncMLEmt* c = doc->GetSyncBody()->GetCmd(i);
        // The static_cast below relies on this tag check. The first Status whose Cmd matches wins,
        // so a later Status for the same command is never read.
        if (std::string(c->m_pTag) != "Status") continue;
        auto* st = static_cast<CSyncMLEmtStatus*>(c);
        if (Text(st->m_pCmd.get()) == cmd) return st->GetDataInt();
    }
    return -1;
}

bool IsFinal(const std::string& xml) {
    auto doc = ParseSent(xml);
    return doc && doc->GetSyncBody()->m_bFinal;
}

// Only the direct children of each Sync are looked at; dynamic_cast skips any child that is not a
// change command, and commands outside a Sync are never seen.
std::vector<CSyncMLEmtChange*> Changes(CSyncMLEmtSyncML& doc) {
    std::vector<CSyncMLEmtChange*> out;
    for (int i = 0; i < doc.GetSyncBody()->GetCmdCount(); ++i) {
        CSyncMLEmt* cmd = doc.GetSyncBody()->GetCmd(i);
        if (std::string(cmd->m_pTag) != "Sync") continue;
        auto* sync = static_cast<CSyncMLEmtSync*>(cmd);
        for (int k = 0; k < sync->GetCmdCount(); ++k) {
            if (auto* change = dynamic_cast<CSyncMLEmtChange*>(sync->GetCmd(k))) out.push_back(change);
        }
    }
    return out;
}

std::string ToWbxml(const std::string& xml, bool stringTable) {
    WAPXMLGenWAPXMLParams_s params;
    params.useStringTable = stringTable ? 1 : 0;
    unsigned char* out = nullptr;
    int outLen = 0;
    CWBXML converter;
    // A false result and a null buffer both give the empty string; otherwise the buffer is copied
    // and then freed here with delete[].
    if (!converter.XMLToWBXML(reinterpret_cast<const unsigned char*>(xml.data()), static_cast<int>(xml.size()), out,
                              outLen, &params) ||
        out == nullptr) {
        return {};
    }
    std::string result(reinterpret_cast<char*>(out), static_cast<std::size_t>(outLen));
    delete[] out;
    return result;
}

std::string FromWbxml(const std::string& wbxml) {
    WAPXMLGenXMLParams_s params;
    unsigned char* out = nullptr;
    int outLen = 0;
    CWBXML converter(reinterpret_cast<const unsigned char*>(wbxml.data()), static_cast<int>(wbxml.size()));
    // The input goes to the converter's constructor, and only the converter's result is checked
    // before the output is copied and freed.
    if (!converter.WBXMLToXML(out, outLen, &params)) return {};
    std::string result(reinterpret_cast<char*>(out), static_cast<std::size_t>(outLen));
    delete[] out;
    return result;
}

}  // namespace syncml::test
