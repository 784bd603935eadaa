// The simulated phone's own messages: first message, initialisation package,
// answers with statuses, Map and next-message Alert, each kept within the message size.
#include "phone_session.h"

#include <algorithm>
#include <climits>

#include "platform/base64.h"
#include "platform/md5.h"

namespace syncml::sim {
namespace {

// The MD5 credential of SyncML 1.1 and 1.2: b64(md5(b64(md5(user ":" password)) ":" nonce)).
std::string Md5Credential(const std::string& user, const std::string& password, const std::string& nonce) {
    const platform::Md5Hash inner = platform::Md5Digest(user + ":" + password);
    const platform::Md5Hash outer = platform::Md5Digest(platform::Base64Encode(inner.data(), inner.size()) + ":" + nonce);
    return platform::Base64Encode(outer.data(), outer.size());
}

}  // namespace

// Each store gets a next anchor from anchorSeed plus a counter shared by the phone and incremented
// once per store. For example, seed 1000, counter 3 and two stores give "1003" and "1004", leaving
// the counter at 5.
void SimulatedPhone::Session::BeginAnchors() {
    const PhoneConfig& c = phone.m_config;
    for (Store& store : stores) {
        Datastore* ds = store.ds;
        ds->nextAnchor = std::to_string(c.anchorSeed + phone.m_anchorCounter++);
        // A datastore's own syncAlert wins over the config's. With neither set, a suspended store
        // asks to resume (225), a forced slow sync or a never-synced store (empty lastAnchor) asks
        // 201, and otherwise 200.
        const int asked = ds->syncAlert > 0 ? ds->syncAlert : c.syncAlert;
        store.alertCode = asked > 0                                       ? asked
                          : ds->suspended                                 ? 225
                          : (c.forceSlowSync || ds->lastAnchor.empty()) ? 201
                                                                          : 200;
        const int code = store.alertCode;
        // A resumed session goes on two-way (the PC may answer it with a slow sync).
        store.mode = code == 225 ? 200 : code >= 206 && code <= 210 ? (code == 206 ? 200 : code - 5) : code;
        // slow can later also be set by the PC's status 508 or by its Alert 201.
        store.slow = store.mode == 201;
        // Cleared here and set once the PC's own sync Alert for this store arrives.
        store.pcMode = 0;
    }
}

std::string SimulatedPhone::Session::DevInfType() const {
    return phone.m_config.codec == Codec::Wbxml ? "application/vnd.syncml-devinf+wbxml"
                                                : "application/vnd.syncml-devinf+xml";
}

// Each call advances msgId, so a message's header must be built before its body: AnswersXml and
// the awaited-status keys use the msgId set here. Credentials go out only when requested by the
// caller, when the user is non-empty, and when the config does not hold them back until a
// challenge has been answered. Basic credentials leave credentialType unset.
HeaderFields SimulatedPhone::Session::NextHeader(bool withCredentials) {
    const PhoneConfig& c = phone.m_config;
    HeaderFields h;
    h.version = c.version;
    h.sessionId = sessionId;
    h.msgId = ++msgId;
    h.targetUri = pcUri;
    h.sourceUri = c.deviceId;
    h.sourceName = c.deviceName;
    h.maxMsgSize = c.maxMsgSize;
    const bool giveNow = !c.credentialsWhenChallenged || challengesAnswered > 0;
    if (withCredentials && giveNow && !c.user.empty()) {
        if (credentialKind == Credentials::Md5) {
            h.credential = Md5Credential(c.user, c.password, c.nonce);
            h.credentialType = "syncml:auth-md5";
        } else {
            h.credential = platform::Base64Encode(c.user + ":" + c.password);
        }
    }
    // The PC's status for a header carries CmdRef 0, so the header is awaited under (msgId, 0).
    awaiting[{msgId, 0}] = Awaiting{"SyncHdr", {}, 200, true};
    return h;
}

// Numbers commands in order, continuing through cmdId: first the queued Statuses, then device-info
// Results for each PC Get, then one Map per store with pending mappings. The caller keeps
// numbering from the updated cmdId.
std::string SimulatedPhone::Session::AnswersXml(int& cmdId, bool closing) {
    std::string body;
    for (StatusRecord& r : answers) {
        body += StatusXml(StatusFields{cmdId++, r.msgRef, r.cmdRef, r.cmd, r.targetRef, r.sourceRef, r.code});
    }
    answers.clear();
    const PhoneConfig& c = phone.m_config;
    for (const auto& [msgRef, cmdRef] : resultsToSend) {
        body += ResultsDevInfXml(cmdId++, msgRef, cmdRef, c.version, DevInfType(), DevInf());
    }
    resultsToSend.clear();
    // When Maps are held for the closing message, or Alert 222 follows the PC's final package, a
    // non-closing message stops before the Maps and they stay queued.
    if (!closing && (phone.m_config.mapsInClosingMessage || phone.m_config.alert222AfterFinal)) return body;
    for (Store& store : stores) {
        if (store.mapsToSend.empty()) continue;
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const MapRecord& m : store.mapsToSend) pairs.emplace_back(m.pcUid, m.phoneUid);
        awaiting[{msgId, cmdId}] = Awaiting{"Map", {}, 200, true, IndexOf(store)};
        body += MapXml(cmdId++, store.pcDb, store.ds->uri, pairs);
        // Sent mappings are logged and cleared, so each mapping goes out once.
        phone.m_log.mapsSent.insert(phone.m_log.mapsSent.end(), store.mapsToSend.begin(), store.mapsToSend.end());
        store.mapsToSend.clear();
    }
    return body;
}

// The Anchor carries the last and next anchors. MaxObjSize is added only when the phone has a
// positive limit.
std::string SimulatedPhone::Session::SyncAlertXml(int cmdId, Store& store) {
    const Datastore* ds = store.ds;
    MetaEntries meta{{"Anchor", AnchorValue(ds->lastAnchor, ds->nextAnchor)}};
    if (phone.m_config.maxObjSize > 0) meta.emplace_back("MaxObjSize", std::to_string(phone.m_config.maxObjSize));
    awaiting[{msgId, cmdId}] = Awaiting{"Alert", "sync", 200, true, IndexOf(store)};
    return AlertXml(cmdId, store.alertCode, store.pcDb, ds->uri, meta);
}

std::string SimulatedPhone::Session::DevInf() const {
    const PhoneConfig& c = phone.m_config;
    std::vector<DevInfDatastore> list;
    for (const Store& store : stores) list.push_back({store.ds->uri, store.ds->contentType, store.ds->contentVersion});
    // Asked outside a sync (a Get of the device information alone): every datastore the phone has.
    if (list.empty()) {
        for (const auto& ds : phone.m_datastores) list.push_back({ds->uri, ds->contentType, ds->contentVersion});
    }
    // With no datastore at all, one default entry keeps the device information listing a
    // datastore.
    if (list.empty()) list.emplace_back();
    std::string text = DeviceInfoXml(c.version, c.deviceId, list, 32, c.manufacturer, c.model);
    if (!c.takesNumberOfChanges) {
        const std::string tag = "<SupportNumberOfChanges/>";
        // Removes the first occurrence of the tag from the generated document.
        text.erase(text.find(tag), tag.size());
    }
    return text;
}

// Opens a session from the phone. On a retry after a challenge, the anchors and alert codes of the
// first attempt are kept; only the header and credentials are new.
void SimulatedPhone::Session::QueueFirstMessage(bool retry) {
    if (!retry) BeginAnchors();
    const std::string header = HeaderXml(NextHeader(true));
    int cmdId = 1;
    std::string body = AnswersXml(cmdId);
    const PhoneConfig& c = phone.m_config;
    if (c.putDevInfFirst) {
        awaiting[{msgId, cmdId}] = Awaiting{"Put", {}, 200, true};
        body += PutDevInfXml(cmdId++, c.version, DevInfType(), DevInf());
    }
    for (Store& store : stores) body += SyncAlertXml(cmdId++, store);
    queued = DocumentXml(c.version, header, body, true);
}

// Answers the PC's Alert 206 with the phone's device information (Put), a request for the PC's
// (Get) and one sync Alert per store, all awaiting status 200.
void SimulatedPhone::Session::QueueInitPackage(bool retry) {
    if (!retry) BeginAnchors();
    const PhoneConfig& c = phone.m_config;
    const std::string header = HeaderXml(NextHeader(true));
    int cmdId = 1;
    std::string body = AnswersXml(cmdId);
    awaiting[{msgId, cmdId}] = Awaiting{"Put", {}, 200, true};
    body += PutDevInfXml(cmdId++, c.version, DevInfType(), DevInf());
    awaiting[{msgId, cmdId}] = Awaiting{"Get", {}, 200, true};
    body += GetDevInfXml(cmdId++, c.version, DevInfType());
    for (Store& store : stores) body += SyncAlertXml(cmdId++, store);
    queued = DocumentXml(c.version, header, body, true);
}

// Rebuilds each store's queue of outgoing changes and restarts QueueSyncMessage at the first
// store.
void SimulatedPhone::Session::PrepareChanges() {
    sending = 0;
    for (Store& store : stores) {
        Datastore* ds = store.ds;
        std::deque<Outgoing>& outgoing = store.outgoing;
        outgoing.clear();
        if (store.refused) continue;
        // Modes 204 and 205 send nothing from the phone unless the sync turned slow. Mode 205 also
        // empties the phone's items and change log before the PC's items arrive.
        if (!store.slow && (store.mode == 204 || store.mode == 205)) {
            // The PC's changes only; a refresh from the PC replaces everything the phone holds.
            if (store.mode == 205) {
                ds->items.clear();
                ds->added.clear();
                ds->replaced.clear();
                ds->deleted.clear();
            }
        } else if (store.SendsAll()) {
            const char* command = phone.m_config.slowSyncAsAdds ? "Add" : "Replace";
            // A slow or full sync sends every item as Add or as Replace, as configured.
            for (const auto& [uid, data] : ds->items) outgoing.push_back({command, uid, 0});
        } else {
            for (const std::string& uid : ds->added) outgoing.push_back({"Add", uid, 0});
            for (const std::string& uid : ds->replaced) outgoing.push_back({"Replace", uid, 0});
            for (const std::string& uid : ds->deleted) outgoing.push_back({"Delete", uid, 0});
        }
        // Announced as NumberOfChanges in the store's Sync when configured.
        store.numberOfChanges = static_cast<int>(outgoing.size());
    }
}

// True when the message about to be built has the number suspendAtMessage; a value of 1 or less
// never suspends. For example, suspendAtMessage 4 with msgId 3 makes the next message the
// suspension.
bool SimulatedPhone::Session::SuspendsNow() const {
    const int at = phone.m_config.suspendAtMessage;
    return at > 1 && msgId + 1 == at;
}

// Sends Alert 224 for every store the PC did not refuse, with the queued statuses and no
// credentials.
void SimulatedPhone::Session::QueueSuspend() {
    const std::string header = HeaderXml(NextHeader(false));
    int cmdId = 1;
    std::string body = AnswersXml(cmdId);
    for (Store& store : stores) {
        if (store.refused) continue;
        awaiting[{msgId, cmdId}] = Awaiting{"Alert", "suspend", 200, true, IndexOf(store)};
        body += AlertXml(cmdId++, 224, store.pcDb, store.ds->uri, {});
    }
    queued = DocumentXml(phone.m_config.version, header, body, true);
}

// A non-final answer ends with Alert 222 to fetch the PC's next message. A final one carries only
// statuses, plus the Maps when closing is set.
void SimulatedPhone::Session::QueueAnswerMessage(bool final, bool closing) {
    const std::string header = HeaderXml(NextHeader(false));
    int cmdId = 1;
    std::string body = AnswersXml(cmdId, closing);
    if (!final) {
        // Ask for the PC's next message.
        awaiting[{msgId, cmdId}] = Awaiting{"Alert", {}, 200, true};
        body += AlertXml(cmdId++, 222, pcUri, phone.m_config.deviceId, {});
    }
    queued = DocumentXml(phone.m_config.version, header, body, final);
}

}  // namespace syncml::sim
