// The simulated phone's face to the agent: the transport and abort callbacks, the
// misbehaviour switches and the session log.
#include "phone_sim.h"

#include <cstring>

#include "phone_session.h"

namespace syncml::sim {

// Counts the log's messages whose fromPhone flag is set, whatever their size.
int SessionLog::MessagesFromPhone() const {
    int n = 0;
    for (const WireMessage& m : messages) n += m.fromPhone ? 1 : 0;
    return n;
}

// Each logged message is either the phone's or the PC's, so the PC's count is the total minus the
// phone's.
int SessionLog::MessagesFromPc() const { return static_cast<int>(messages.size()) - MessagesFromPhone(); }

// Sums the bytes as they travelled (after encoding or garbage), not the lengths of the XML texts.
std::size_t SessionLog::BytesFromPhone() const {
    std::size_t n = 0;
    for (const WireMessage& m : messages) n += m.fromPhone ? m.bytes.size() : 0;
    return n;
}

std::size_t SessionLog::BytesFromPc() const {
    std::size_t n = 0;
    for (const WireMessage& m : messages) n += m.fromPhone ? 0 : m.bytes.size();
    return n;
}

SimulatedPhone::SimulatedPhone(PhoneConfig config) : m_config(std::move(config)) {}

SimulatedPhone::~SimulatedPhone() = default;

// A second call with a known uri returns the first datastore and ignores the new content type and
// version. Lookup goes through FindDatastore, so "contacts" finds "./contacts". Holding each
// datastore through unique_ptr keeps references valid as the vector grows.
Datastore& SimulatedPhone::AddDatastore(const std::string& uri, const std::string& contentType,
                                        const std::string& contentVersion) {
    if (Datastore* existing = FindDatastore(uri)) return *existing;
    auto ds = std::make_unique<Datastore>();
    ds->uri = uri;
    ds->contentType = contentType;
    ds->contentVersion = contentVersion;
    m_datastores.push_back(std::move(ds));
    return *m_datastores.back();
}

Datastore* SimulatedPhone::FindDatastore(std::string_view uri) {
    // Drops one leading "./" from both sides, so "./contacts" and "contacts" compare equal, while
    // ".//contacts" keeps one slash and does not.
    auto strip = [](std::string_view s) { return s.substr(0, 2) == "./" ? s.substr(2) : s; };
    for (const auto& ds : m_datastores)
        if (strip(ds->uri) == strip(uri)) return ds.get();
    return nullptr;
}

// Clears only the per-session log and protocol state; the anchor and session counters, the known
// maps and the fault switches carry over.
void SimulatedPhone::_ResetSession() {
    m_log = SessionLog();
    m_session.reset();
}

bool SimulatedPhone::BeginPhoneSession(std::string_view datastore, std::string_view pcDatastore) {
    // The reset comes before the lookup, so a false return for an unknown datastore leaves no
    // session at all.
    _ResetSession();
    Datastore* ds = FindDatastore(datastore);
    if (!ds) return false;
    return _Open({{ds, pcDatastore.empty() ? ds->uri : std::string(pcDatastore)}});
}

bool SimulatedPhone::BeginPhoneSession(const std::vector<std::string>& datastores) {
    _ResetSession();
    std::vector<std::pair<Datastore*, std::string>> chosen;
    for (const std::string& uri : datastores) {
        Datastore* ds = FindDatastore(uri);
        if (!ds) return false;
        // Repeats are found by the resolved datastore, so "contacts" followed by "./contacts"
        // counts as a repeat.
        for (const auto& [other, pc] : chosen)
            if (other == ds) return false;
        chosen.emplace_back(ds, ds->uri);
    }
    // An empty list returns false without opening a session.
    return !chosen.empty() && _Open(chosen);
}

bool SimulatedPhone::_Open(const std::vector<std::pair<Datastore*, std::string>>& datastores) {
    // The stores are created in the caller's order, and that order decides the order of the sync
    // Alerts and Syncs. The stage is set before QueueFirstMessage, which builds the first message
    // the agent's first receive takes.
    m_session = std::make_unique<Session>(*this, true);
    for (const auto& [ds, pcDb] : datastores) {
        m_session->stores.emplace_back();
        m_session->stores.back().ds = ds;
        m_session->stores.back().pcDb = pcDb;
    }
    m_session->pcUri = m_config.pcUri;
    // The counter is never reset, so session ids run 1, 2, 3… over the phone's lifetime.
    m_session->sessionId = std::to_string(++m_sessionCounter);
    m_session->stage = Session::Stage::AwaitInitReply;
    m_session->QueueFirstMessage();
    return true;
}

void SimulatedPhone::BeginPcSession() {
    _ResetSession();
    // No stores yet; they come from the PC's Alert 206, which the session handles when it arrives
    // through Send.
    m_session = std::make_unique<Session>(*this, false);
    m_session->stage = Session::Stage::AwaitPcAlert;
}

std::string SimulatedPhone::WireText(const std::string& xml) const {
    std::string out = Respell(xml, m_config.spelling);
    if (m_config.bareMetinf) {
        static const std::string ns = " xmlns=\"syncml:metinf\"";
        // The search resumes at the erase point, because the text after it has shifted left by the
        // attribute's length.
        for (std::size_t at = out.find(ns); at != std::string::npos; at = out.find(ns, at)) out.erase(at, ns.size());
    }
    return out;
}

// The phone itself is the param each static callback casts back.
SSyncMLCallBack SimulatedPhone::CallBack() { return SSyncMLCallBack{this, &Send, &Receive, &Progress, &Abort}; }

bool SimulatedPhone::SessionComplete() const { return m_session && m_session->complete; }

bool SimulatedPhone::SessionSuspended() const { return m_session && m_session->suspended; }

bool SimulatedPhone::SlowSync() const {
    if (!m_session) return false;
    for (const Session::Store& store : m_session->stores)
        if (store.slow) return true;
    return false;
}

int SimulatedPhone::PcMode() const {
    return m_session && !m_session->stores.empty() ? m_session->stores.front().pcMode : 0;
}

int SimulatedPhone::PcMode(std::string_view datastore) const {
    if (!m_session) return 0;
    const Session::Store* store = m_session->StoreFor(datastore);
    return store ? store->pcMode : 0;
}

bool SimulatedPhone::SlowSync(std::string_view datastore) const {
    if (!m_session) return false;
    const Session::Store* store = m_session->StoreFor(datastore);
    return store && store->slow;
}

// The check is "at or after", and transfers only grows, so with dropAtTransfer 3, calls 1 and 2
// work and call 3 and every later one fail.
bool SimulatedPhone::_Dropped() {
    if (m_faults.dropAtTransfer > 0 && m_log.transfers >= m_faults.dropAtTransfer) {
        m_log.problems.push_back("connection dropped at transfer " + std::to_string(m_log.transfers));
        return true;
    }
    return false;
}

int SimulatedPhone::Send(void* param, unsigned char* data, int len, const char* /*contentType*/) {
    auto* phone = static_cast<SimulatedPhone*>(param);
    // A transfer is counted before the drop check, so dropped calls count too.
    ++phone->m_log.transfers;
    if (phone->_Dropped()) return 0;
    if (!data || len < 0) return 0;
    phone->_OnPcMessage(std::string_view(reinterpret_cast<const char*>(data), static_cast<std::size_t>(len)));
    return 1;
}

void SimulatedPhone::_OnPcMessage(std::string_view wire) {
    // The raw bytes are logged first, so even a message that arrives with no session, or fails to
    // decode, shows up in the log.
    m_log.messages.push_back(WireMessage{false, std::string(wire), {}});
    if (!m_session) {
        m_log.problems.push_back("a message arrived before a session began");
        return;
    }
    std::string xml, error;
    if (!DecodeMessage(m_config.codec, wire, xml, error)) {
        m_log.problems.push_back(error);
        // A message that cannot be decoded fails the session, and any answer already waiting is
        // dropped.
        m_session->stage = Session::Stage::Failed;
        m_session->queued.reset();
        return;
    }
    m_log.messages.back().xml = xml;
    m_session->OnPcMessage(xml);
}

int SimulatedPhone::Receive(void* param, unsigned char* buf, int* pLen, const char* /*contentType*/) {
    auto* phone = static_cast<SimulatedPhone*>(param);
    SessionLog& log = phone->m_log;
    ++log.transfers;
    ++log.receives;
    if (phone->_Dropped()) return 0;
    const PhoneFaults& faults = phone->m_faults;
    // Checked in this order: dropped connection, silence, suspension, nothing queued; only the
    // suspended case returns 0 without recording a problem.
    if (faults.silentFromReceive > 0 && log.receives >= faults.silentFromReceive) {
        log.problems.push_back("the phone stopped answering");
        return 0;
    }
    if (phone->m_session && phone->m_session->suspended) return 0;  // the phone is gone: nothing more
    if (!phone->m_session || !phone->m_session->queued) {
        log.problems.push_back("the agent waits for a message the phone does not have");
        return 0;
    }
    Session& s = *phone->m_session;
    const std::string xml = phone->WireText(*s.queued);
    // The queued text is taken before encoding, so a failed encode or a too-small buffer does not
    // hand the same message over later.
    s.queued.reset();
    std::string wire;
    // The index counts every message taken from the queue, garbage included. For example, with
    // garbageAtMessage 2, the second message goes out as the garbage bytes, while the log keeps
    // its XML text.
    const int index = ++s.phoneMessages;
    if (faults.garbageAtMessage > 0 && index == faults.garbageAtMessage) {
        wire = faults.garbage;
    } else if (!EncodeMessage(phone->m_config.codec, xml, phone->m_config.wbxmlStringTable, wire)) {
        log.problems.push_back("the phone's message could not be encoded");
        return 0;
    }
    // The whole message must fit in *pLen; on success *pLen is set to the bytes actually written.
    if (!buf || !pLen || *pLen < 0 || wire.size() > static_cast<std::size_t>(*pLen)) {
        log.problems.push_back("the agent's buffer is too small for a message of " + std::to_string(wire.size()) +
                               " bytes");
        return 0;
    }
    std::memcpy(buf, wire.data(), wire.size());
    *pLen = static_cast<int>(wire.size());
    log.messages.push_back(WireMessage{true, wire, xml});
    return 1;
}

int SimulatedPhone::Abort(void* param) {
    auto* phone = static_cast<SimulatedPhone*>(param);
    ++phone->m_log.abortPolls;
    // Answers 1 from the k-th poll on: with abortFromPoll 4, polls 1–3 answer 0.
    return phone->m_faults.abortFromPoll > 0 && phone->m_log.abortPolls >= phone->m_faults.abortFromPoll ? 1 : 0;
}

void SimulatedPhone::Progress(void* param, SSyncMLProgress* progress) {
    auto* phone = static_cast<SimulatedPhone*>(param);
    if (!progress) return;
    // The report is copied into the log before the optional sink sees it; a null report is neither
    // logged nor forwarded.
    phone->m_log.progress.push_back(*progress);
    if (phone->m_progressSink) phone->m_progressSink(*progress);
}

}  // namespace syncml::sim
