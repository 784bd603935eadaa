// The agent classes and the rig of one agent with its phone.
#include "agent_rig.h"

#include "engine/access.h"
#include "support/fake_environment.h"

namespace syncml::test {
namespace {

// Each call of the returned factory creates a new agent, so every rig gets its own instance.
template <class A>
std::function<std::unique_ptr<CSyncMLAgent_Recipient>()> Make() {
    return [] { return std::make_unique<A>(); };
}

}  // namespace

const std::vector<AgentCase>& AllAgents() {
    // The list is built on first use and shared afterwards. Each row gives a name, a factory, the
    // way the session opens, the protocol version and whether the agent syncs messages instead of
    // contacts.
    static const std::vector<AgentCase> agents = {
        {"recipient", Make<CSyncMLAgent_Recipient>(), Opening::ByPhone, 11, false},
        {"generic", Make<CGenericDS_SyncML_Agent>(), Opening::ByPhone, 12, false},
        {"sszv30", Make<CSSZV30_SyncML_Agent>(), Opening::ByPhone, 11, false},
        {"ssd830", Make<CSSD830_SyncML_Agent>(), Opening::ByPhone, 11, false},
        {"u600", Make<CU600_SyncML_Agent>(), Opening::ByPc, 11, false},
        {"originator", Make<CSyncMLAgent_Originator>(), Opening::ByPc, 11, false},
        {"sek750i", Make<CSEK750I_SyncML_Agent>(), Opening::ByPc, 11, false},
        {"nkn80", Make<CNKN80_SyncML_Agent>(), Opening::ByPc, 11, false},
        {"motoz3", Make<CMotoZ3_SyncML_Agent>(), Opening::ByPc, 11, false},
        {"nkn73", Make<CNKN73_SyncML_Agent>(), Opening::ByPc, 12, false},
        {"sse740", Make<CSSE740_SyncML_Agent>(), Opening::ByPc, 11, false},
        {"ds_server", Make<CDS_Server_Agent>(), Opening::BySan, 12, false},
        {"nokia_message", Make<CNokia_Message_Agent>(), Opening::BySan, 12, true},
        {"nokia_message11", Make<CNokia_Message_Agent11>(), Opening::ByPc, 11, true},
    };
    return agents;
}

// push_ is constructed from phone_, so phone_ must be declared before push_ to be initialised
// first.
AgentRig::AgentRig(const AgentCase& agent, sim::PhoneConfig config, bool raw)
    : case_(agent), phone_(std::move(config)), push_(phone_) {
    const char* uri = case_.messages ? "./Messages" : "./contacts";
    // The message agents get a vMessage datastore under ./Messages, and all others a vCard
    // datastore under ./contacts. The same path is reused as the client database below.
    ds_ = case_.messages ? &phone_.AddDatastore(uri, "text/x-vMessage", "1.1")
                         : &phone_.AddDatastore(uri, "text/x-vcard", "2.1");
    agent_ = case_.make();
    engine::Access::SetEnvironment(*agent_, std::make_shared<FakeEnvironment>());
    agent_->SetMaxObjSize(2000);
    agent_->SetClientDevice("IMEI:350000000000001", "");
    agent_->SetServerDevice("PC Suite", "");
    agent_->SetClientDB(uri, "");
    agent_->SetServerDB("./pcdb", "");
    // The agent is switched to the XML codec only when the phone speaks XML text; otherwise it
    // keeps its default encoding.
    if (phone_.Config().codec == sim::Codec::Xml) agent_->SetXMLCodec();
    if (raw) agent_->SetRawEncode();
    // Agents opened by server alert also get a sync item naming the datastore. The dynamic_cast
    // skips this step for any class that is not a CDS_Server_Agent.
    if (case_.opening == Opening::BySan) {
        if (auto* server = dynamic_cast<CDS_Server_Agent*>(agent_.get())) {
            server->GetSAN()->SetServerURI("PC Suite");
            server->GetSAN()->CreateSyncItem(206, case_.messages ? 3 : 7, uri);
        }
    }
    // The callback is kept in a member so the pointer given to SetCallBack stays valid as long as
    // the rig. Server-alert sessions go through push_, and all others talk to the phone directly.
    callBack_ = case_.opening == Opening::BySan ? push_.CallBack() : phone_.CallBack();
    agent_->SetCallBack(&callBack_);
    // store_ points at the store matching the datastore chosen above, so tests read the right one
    // without checking the agent kind.
    store_ = case_.messages ? static_cast<CSyncMLDB_CT*>(&agent_->m_dbMessage) : &agent_->m_dbPB;
}

std::string AgentRig::Record(const std::string& text) const {
    return case_.messages ? "BEGIN:VMSG\r\nVERSION:1.1\r\nBEGIN:VBODY\r\n" + text + "\r\nEND:VBODY\r\nEND:VMSG\r\n"
                          : "BEGIN:VCARD\r\nVERSION:2.1\r\nN:" + text + "\r\nEND:VCARD\r\n";
}

int AgentRig::Run() {
    const char* uri = case_.messages ? "./Messages" : "./contacts";
    // Phone-opened and PC-opened cases start the phone's session here. Server-alert cases start
    // nothing, since that session is opened through push_.
    if (case_.opening == Opening::ByPhone) phone_.BeginPhoneSession(uri);
    if (case_.opening == Opening::ByPc) phone_.BeginPcSession();
    return case_.messages ? agent_->SyncWriteMessage() : agent_->SyncWritePB();
}

std::vector<std::string> Sorted(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

std::vector<std::string> PcTexts(CSyncMLDB_CT& store) {
    std::vector<std::string> texts;
    int handle = 0;
    CxString text;
    for (int i = 0; store.GetItemByIndex(i, handle, text); ++i) {
        std::string t(text);
        // A trailing zero byte kept by the store is removed so the texts compare equal to the
        // phone's texts.
        if (!t.empty() && t.back() == '\0') t.pop_back();
        texts.push_back(t);
    }
    // Sorting makes the comparison with PhoneTexts ignore the order in which each side stores its
    // items.
    return Sorted(texts);
}

std::vector<std::string> PhoneTexts(const sim::Datastore& ds) {
    std::vector<std::string> texts;
    for (const auto& [uid, text] : ds.items) texts.push_back(text);
    return Sorted(texts);
}

}  // namespace syncml::test
