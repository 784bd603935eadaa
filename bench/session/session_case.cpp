// One whole session between a recipient agent and the simulated phone: setup, run, check.
#include "session_case.h"

#include <cstdlib>
#include <system_error>

namespace syncml::bench {

namespace fs = std::filesystem;

// An unknown name returns false and leaves out unchanged.
bool ParseDirection(const std::string& name, Direction& out) {
    if (name == "pc2phone") out = Direction::PcToPhone;
    else if (name == "phone2pc") out = Direction::PhoneToPc;
    else return false;
    return true;
}

const char* DirectionName(Direction d) { return d == Direction::PcToPhone ? "pc2phone" : "phone2pc"; }

// The NOTE is padded with a repeated sentence until the card reaches at least 380 characters
// before its closing lines. The number in each field keeps every card distinct.
std::string Contact(int i) {
    const std::string n = std::to_string(i);
    std::string v = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Surname" + n + ";Given" + n + ";;;\r\nFN:Given" + n +
                    " Surname" + n + "\r\nTEL;CELL:+49 170 " + std::to_string(1000000 + i) +
                    "\r\nTEL;WORK:+49 30 " + std::to_string(2000000 + i) + "\r\nEMAIL;INTERNET:given" + n +
                    ".surname@example.com\r\nADR;HOME:;;Street " + n + ";Berlin;;10115;Germany\r\nORG:Example GmbH;"
                    "Department " + n + "\r\nTITLE:Engineer\r\nNOTE:";
    while (v.size() < 380) v += "Note text for contact " + n + ". ";
    return v + "\r\nEND:VCARD\r\n";
}

// mkdtemp fills in the XXXXXX in place, and a failure aborts because there is no directory to
// point at. The XDG variables are overwritten for the whole process, so data and state land under
// the scratch root.
ScratchHome::ScratchHome() {
    std::string pattern = (fs::temp_directory_path() / "syncml-session-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
}

// The error_code form keeps the destructor from throwing if removal fails.
ScratchHome::~ScratchHome() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

SessionCase::SessionCase(Direction direction, int items, int maxMsgSize) : direction_(direction), items_(items) {
    // The home is made first, so the XDG variables already point at it when the phone and agent
    // are built.
    home_ = std::make_unique<ScratchHome>();
    phone_ = std::make_unique<sim::SimulatedPhone>();
    phone_->Config().maxMsgSize = maxMsgSize;
    phone_->AddDatastore("./contacts", "text/x-vcard", "2.1");
    agent_ = std::make_unique<BenchAgent>();
    // No per-message caps: the phone's message size alone bounds the PC's messages.
    agent_->m_nMaxAddItem = -1;
    agent_->m_nMaxReplaceItem = -1;
    agent_->m_nMaxDeleteItem = -1;
    // The agent keeps the address of this member, so the member must stay in place for as long as
    // the agent can call through it.
    callBack_ = phone_->CallBack();
    agent_->SetCallBack(&callBack_);
}

SessionCase::~SessionCase() = default;

// Must run before Run. A 1 from SyncReadPB means success, as in Check.
bool SessionCase::Prepare() {
    // The empty first session: both sides agree on anchors, so the measured one is incremental.
    if (!phone_->BeginPhoneSession("./contacts") || agent_->SyncReadPB() != 1 || !phone_->SessionComplete()) {
        return false;
    }
    sim::Datastore& contacts = *phone_->FindDatastore("./contacts");
    // Items are added only after the first session, so the measured session sees them as changes:
    // on the phone for PhoneToPc, otherwise in the PC store under uid pc-i.
    for (int i = 0; i < items_; ++i) {
        if (direction_ == Direction::PhoneToPc) {
            contacts.Add(Contact(i));
        } else {
            const CxString uid = "pc-" + std::to_string(i);
            const std::string card = Contact(i);
            if (agent_->m_dbPB.AddItem(card.data(), static_cast<int>(card.size()), &uid) <= 0) return false;
        }
    }
    // This second BeginPhoneSession arms the phone for the session that Run drives.
    return phone_->BeginPhoneSession("./contacts");
}

int SessionCase::Run() {
    return direction_ == Direction::PhoneToPc ? agent_->SyncReadPB() : agent_->SyncWritePB();
}

// The counts are filled before the verdict, so they are present even on failure. logBytes sums
// both copies of each message so the caller can leave the log out of the heap peak. The checks go
// in order and the first failure wins.
SessionResult SessionCase::Check(int runResult) const {
    SessionResult r;
    const sim::SessionLog& log = phone_->Log();
    r.messages = static_cast<int>(log.messages.size());
    r.wireBytes = log.BytesFromPc() + log.BytesFromPhone();
    for (const sim::WireMessage& m : log.messages) r.logBytes += m.bytes.size() + m.xml.size();
    const sim::Datastore& contacts = *phone_->FindDatastore("./contacts");
    if (runResult != 1) r.failure = "the session failed";
    else if (!phone_->SessionComplete()) r.failure = "the phone did not complete";
    else if (!log.problems.empty()) r.failure = "the phone found: " + log.problems.front();
    else if (static_cast<int>(contacts.items.size()) != items_) r.failure = "the phone holds a wrong item count";
    else if (agent_->m_dbPB.GetItemCount() != items_) r.failure = "the store holds a wrong item count";
    else if (agent_->m_dbPB.GetNumberOfChanged() != 0) r.failure = "the store still holds pending changes";
    else if (direction_ == Direction::PcToPhone && static_cast<int>(log.mapsSent.size()) != items_)
        r.failure = "the phone mapped a wrong number of items";
    r.ok = r.failure.empty();
    return r;
}

}  // namespace syncml::bench
