// Shared helpers of the server-agent tests: the agents with their protected
// face opened and readers of the Add items the PC sent.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/sent_messages.h"
#include "syncml/agent_server.h"
#include "syncml/elements.h"

namespace syncml::test {

template <class Base>
class OpenedServer : public Base {
public:
    using Base::m_nLastStatus;
    using Base::m_strLastAnchor;
    using Base::m_nMaxMsgSize;
    using Base::m_nWBXMLLang;
    using Base::m_nWBXMLVersion;
    using Base::m_pCurDB;
    using Base::m_strCTType;
    using Base::m_strServerDB;
    using Base::m_strTargetDB;
    using Base::m_strVerCT;
    using Base::m_strVerDTD;
    using Base::m_strVerProto;
};

// One Add the PC sent, as its Item addresses it.
struct SentAdd {
    std::string target, source, targetParent;
    bool hasItemMeta = false;
    std::string mark;  // the Item Meta's "Mark", "" when absent
    std::string type;  // the command Meta's "Type"
    std::string size;  // the command Meta's "Size", "" when absent
    bool moreData = false;
};

inline std::string LocOf(CSyncMLEmtLocation* loc) {
    if (loc == nullptr) return "<none>";
    const char* v = loc->GetLocURI();
    return v ? std::string(v) : std::string();
}

// Every Add inside the Syncs of one XML message, in document order.
inline std::vector<SentAdd> AddsOf(const std::string& xml) {
    std::vector<SentAdd> out;
    CSyncMLEmtSyncML doc;
    if (xml.empty() || !doc.Parse(reinterpret_cast<const unsigned char*>(xml.data()), static_cast<int>(xml.size())) ||
        doc.GetSyncBody() == nullptr) {
        return out;
    }
    for (CSyncMLEmtChange* add : Changes(doc)) {
        if (std::string(add->m_pTag) != "Add") continue;
        SentAdd a;
        if (add->m_pMeta) {
            const char* t = add->m_pMeta->GetMetInf("Type");
            a.type = t ? t : "";
            const char* size = add->m_pMeta->GetMetInf("Size");
            a.size = size ? size : "";
        }
        if (CSyncMLEmtItem* item = add->GetItemCount() > 0 ? add->GetItem(0) : nullptr) {
            a.target = LocOf(item->m_pTarget.get());
            a.source = LocOf(item->m_pSource.get());
            a.targetParent = LocOf(item->m_pTargetParent.get());
            a.hasItemMeta = item->m_pMeta != nullptr;
            a.moreData = item->m_bMoreData;
            if (item->m_pMeta) {
                const char* m = item->m_pMeta->GetMetInf("Mark");
                a.mark = m ? m : "";
            }
        }
        out.push_back(a);
    }
    return out;
}

}  // namespace syncml::test
