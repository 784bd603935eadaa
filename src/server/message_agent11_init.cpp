// CNokia_Message_Agent11's first message: header and Alert 206 for the
// phone's message store, built from whatever the four addresses hold (the
// phone of this agent accepts a session whose addresses are left empty).
#include "syncml/agent_server.h"
#include "syncml/elements.h"

// Builds the session's first message into doc. The header gets DTD "1.1" and protocol "SyncML/1.1"
// when none is set, session ID "0" when the session ID is empty, and message ID 0. Its Target
// comes from the client address and its Source from the server address. The body is final and
// holds one Alert with data 206; its Item targets the client database, sources the server database
// and carries the content type in Meta. The header (command ID 0) and the Alert (command ID 1) are
// each recorded in m_statusWait as awaiting status 200, which leaves m_nCmdID at 2. Returns 1, or
// 0 as soon as an element cannot be created, with doc left partly filled.
int CNokia_Message_Agent11::PrepareInitMsg(CSyncMLEmtSyncML& doc) {
    if (m_strVerDTD.empty()) m_strVerDTD = "1.1";
    if (m_strVerProto.empty()) m_strVerProto = "SyncML/1.1";

    CSyncMLEmtSyncHdr* header = doc.CreateSyncHdr();
    if (header == nullptr) return 0;
    header->SetVerDTD(m_strVerDTD.c_str());
    header->SetVerProto(m_strVerProto.c_str());
    header->SetSessionID(m_strSessionID.empty() ? "0" : m_strSessionID.c_str());
    m_nMsgID = 0;
    header->SetMsgID(0);
    CSyncMLEmtTarget* target = header->CreateTarget();
    CSyncMLEmtSource* source = header->CreateSource();
    if (target == nullptr || source == nullptr) return 0;
    target->SetLoc(m_strClientURI.c_str(), m_strClientName.c_str());
    source->SetLoc(m_strServerURI.c_str(), m_strServerName.c_str());
    m_statusWait.Add(0, 0, "SyncHdr", 200);
    m_nCmdID = 1;

    CSyncMLEmtSyncBody* body = doc.CreateSyncBody();
    if (body == nullptr) return 0;
    CSyncMLEmtAlert* alert = body->AddAlert();
    if (alert == nullptr) return 0;
    const int alertID = m_nCmdID++;
    alert->SetCmdID(alertID);
    alert->SetData(206);
    CSyncMLEmtItem* item = alert->CreateItem();
    if (item == nullptr) return 0;
    CSyncMLEmtTarget* db = item->CreateTarget();
    CSyncMLEmtSource* own = item->CreateSource();
    CSyncMLEmtMeta* meta = item->CreateMeta();
    if (db == nullptr || own == nullptr || meta == nullptr) return 0;
    db->SetLoc(m_strClientDB.c_str(), m_strClientDBName.c_str());
    own->SetLoc(m_strServerDB.c_str(), m_strServerDBName.c_str());
    meta->AddMetInf("Type", m_strCTType.c_str());
    m_statusWait.Add(0, alertID, "Alert", 200);
    body->m_bFinal = true;
    return 1;
}
