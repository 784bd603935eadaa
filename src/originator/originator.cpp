// CSyncMLAgent_Originator: construction and the initial exchange (first
// message, round trip, the phone's initialisation package), all through the
// shared routines of initial_exchange.h.
#include "syncml/agent_originator.h"

#include "originator/initial_exchange.h"

namespace syncml::originator {

std::string MetaEntries(CSyncMLEmtMeta& meta) {
    int n = 0;
    const char* xml = meta.MakeXML(n);
    if (xml == nullptr || n < 1) return {};
    std::string text(xml, static_cast<std::size_t>(n - 1));
    for (const std::string tag : {"<Meta>", "</Meta>"}) {
        std::string out;
        std::size_t from = 0;
        for (std::size_t at; (at = text.find(tag, from)) != std::string::npos; from = at + tag.size()) {
            out.append(text, from, at - from);
        }
        out.append(text, from, std::string::npos);
        text.swap(out);
    }
    return text;
}

}  // namespace syncml::originator

using syncml::originator::InitialExchange;

CSyncMLAgent_Originator::CSyncMLAgent_Originator() = default;

CSyncMLAgent_Originator::CSyncMLAgent_Originator(const CSyncMLAgent_Originator& other) = default;

CSyncMLAgent_Originator& CSyncMLAgent_Originator::operator=(const CSyncMLAgent_Originator& other) = default;

CSyncMLAgent_Originator::~CSyncMLAgent_Originator() = default;

int CSyncMLAgent_Originator::PrepareInitMsg(CSyncMLEmtSyncML& doc) {
    return InitialExchange::Prepare(*this, doc, "1.1", "SyncML/1.1", nullptr);
}

int CSyncMLAgent_Originator::Initialization() { return InitialExchange::Run(*this); }

int CSyncMLAgent_Originator::ParseInitialMsg(unsigned char* buf, int len, CSyncMLEmtSyncML& reply) {
    return InitialExchange::Parse(*this, buf, len, reply);
}
