// The simulated phone's own messages: first message, initialisation package, Sync package,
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

void SimulatedPhone::Session::BeginAnchors() {
    ds->nextAnchor = std::to_string(phone.m_config.anchorSeed + phone.m_anchorCounter++);
    const PhoneConfig& c = phone.m_config;
    alertCode = c.syncAlert > 0 ? c.syncAlert : (c.forceSlowSync || ds->lastAnchor.empty()) ? 201 : 200;
    mode = alertCode >= 206 && alertCode <= 210 ? (alertCode == 206 ? 200 : alertCode - 5) : alertCode;
    slow = mode == 201;
    pcMode = 0;
}

std::string SimulatedPhone::Session::DevInfType() const {
    return phone.m_config.codec == Codec::Wbxml ? "application/vnd.syncml-devinf+wbxml"
                                                : "application/vnd.syncml-devinf+xml";
}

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
    awaiting[{msgId, 0}] = Awaiting{"SyncHdr", {}, 200, true};
    return h;
}

std::string SimulatedPhone::Session::AnswersXml(int& cmdId, bool closing) {
    std::string body;
    for (StatusRecord& r : answers) {
        body += StatusXml(StatusFields{cmdId++, r.msgRef, r.cmdRef, r.cmd, r.targetRef, r.sourceRef, r.code});
    }
    answers.clear();
    const PhoneConfig& c = phone.m_config;
    for (const auto& [msgRef, cmdRef] : resultsToSend) {
        const std::string devinf = DeviceInfoXml(c.version, c.deviceId, ds ? ds->uri : std::string(),
                                                 ds ? ds->contentType : std::string(),
                                                 ds ? ds->contentVersion : std::string(), 32, c.manufacturer, c.model);
        body += ResultsDevInfXml(cmdId++, msgRef, cmdRef, c.version, DevInfType(), devinf);
    }
    resultsToSend.clear();
    if (!mapsToSend.empty() && ds && (closing || !phone.m_config.mapsInClosingMessage)) {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const MapRecord& m : mapsToSend) pairs.emplace_back(m.pcUid, m.phoneUid);
        awaiting[{msgId, cmdId}] = Awaiting{"Map", {}, 200, true};
        body += MapXml(cmdId++, pcDb, ds->uri, pairs);
        phone.m_log.mapsSent.insert(phone.m_log.mapsSent.end(), mapsToSend.begin(), mapsToSend.end());
        mapsToSend.clear();
    }
    return body;
}

std::string SimulatedPhone::Session::SyncAlertXml(int cmdId) {
    MetaEntries meta{{"Anchor", AnchorValue(ds->lastAnchor, ds->nextAnchor)}};
    if (phone.m_config.maxObjSize > 0) meta.emplace_back("MaxObjSize", std::to_string(phone.m_config.maxObjSize));
    awaiting[{msgId, cmdId}] = Awaiting{"Alert", "sync", 200, true};
    return AlertXml(cmdId, alertCode, pcDb, ds->uri, meta);
}

void SimulatedPhone::Session::QueueFirstMessage(bool retry) {
    if (!retry) BeginAnchors();
    const std::string header = HeaderXml(NextHeader(true));
    int cmdId = 1;
    std::string body = AnswersXml(cmdId);
    body += SyncAlertXml(cmdId);
    queued = DocumentXml(phone.m_config.version, header, body, true);
}

void SimulatedPhone::Session::QueueInitPackage(bool retry) {
    if (!retry) BeginAnchors();
    const PhoneConfig& c = phone.m_config;
    const std::string header = HeaderXml(NextHeader(true));
    int cmdId = 1;
    std::string body = AnswersXml(cmdId);
    awaiting[{msgId, cmdId}] = Awaiting{"Put", {}, 200, true};
    body += PutDevInfXml(cmdId++, c.version, DevInfType(),
                         DeviceInfoXml(c.version, c.deviceId, ds->uri, ds->contentType, ds->contentVersion, 32,
                                       c.manufacturer, c.model));
    awaiting[{msgId, cmdId}] = Awaiting{"Get", {}, 200, true};
    body += GetDevInfXml(cmdId++, c.version, DevInfType());
    body += SyncAlertXml(cmdId++);
    queued = DocumentXml(c.version, header, body, true);
}

void SimulatedPhone::Session::PrepareChanges() {
    outgoing.clear();
    if (!slow && (mode == 204 || mode == 205)) {
        // The PC's changes only; a refresh from the PC replaces everything the phone holds.
        if (mode == 205) {
            ds->items.clear();
            ds->added.clear();
            ds->replaced.clear();
            ds->deleted.clear();
        }
    } else if (SendsAll()) {
        const char* command = phone.m_config.slowSyncAsAdds ? "Add" : "Replace";
        for (const auto& [uid, data] : ds->items) outgoing.push_back({command, uid, 0});
    } else {
        for (const std::string& uid : ds->added) outgoing.push_back({"Add", uid, 0});
        for (const std::string& uid : ds->replaced) outgoing.push_back({"Replace", uid, 0});
        for (const std::string& uid : ds->deleted) outgoing.push_back({"Delete", uid, 0});
    }
    numberOfChanges = static_cast<int>(outgoing.size());
}

int SimulatedPhone::Session::MessageLimit() const {
    int limit = phone.m_config.maxMsgSize > 0 ? phone.m_config.maxMsgSize : INT_MAX;
    if (pcMaxMsgSize > 0) limit = std::min(limit, pcMaxMsgSize);
    return limit;
}

std::size_t SimulatedPhone::Session::WireSize(const std::string& xml) {
    std::string wire;
    const std::string spelled = Respell(xml, phone.m_config.spelling);
    if (!EncodeMessage(phone.m_config.codec, spelled, phone.m_config.wbxmlStringTable, wire)) return SIZE_MAX;
    return wire.size();
}

void SimulatedPhone::Session::QueueSyncMessage() {
    const PhoneConfig& c = phone.m_config;
    const std::string header = HeaderXml(NextHeader(false));
    int cmdId = 1;
    const std::string answersXml = AnswersXml(cmdId);
    const int syncCmdId = cmdId++;
    MetaEntries syncMeta;
    if (c.maxObjSize > 0) syncMeta.emplace_back("MaxObjSize", std::to_string(c.maxObjSize));
    const int announced = c.sendNumberOfChanges ? numberOfChanges : -1;
    const std::size_t limit = static_cast<std::size_t>(MessageLimit());
    auto build = [&](const std::string& commands, bool final) {
        return DocumentXml(c.version, header,
                           answersXml + SyncXml(syncCmdId, pcDb, ds->uri, syncMeta, announced, commands), final);
    };
    int objLimit = c.chunkSize > 0 ? c.chunkSize : 0;
    if (pcMaxObjSize > 0) objLimit = objLimit > 0 ? std::min(objLimit, pcMaxObjSize) : pcMaxObjSize;

    std::string commands;
    bool any = false;
    bool chunkPending = false;
    while (!outgoing.empty()) {
        Outgoing& o = outgoing.front();
        ChangeFields f{o.command, cmdId, ds->contentType, o.uid, {}, -1, false, c.base64Items};
        if (o.command == "Delete") {
            if (WireSize(build(commands + ChangeXml(f), true)) > limit) {
                if (any) break;
                Problem("a Delete does not fit into a message of " + std::to_string(limit) + " bytes");
                fatal = true;
                return;
            }
        } else {
            auto item = ds->items.find(o.uid);
            if (item == ds->items.end()) {  // deleted again since the package began
                outgoing.pop_front();
                continue;
            }
            const std::string& data = item->second;
            const std::size_t total = data.size();
            std::size_t piece = total - o.offset;
            if (objLimit > 0 && total > static_cast<std::size_t>(objLimit)) piece = std::min(piece, std::size_t(objLimit));
            auto fill = [&](std::size_t n) {
                const bool chunked = o.offset > 0 || n < total;
                f.data.assign(data, o.offset, n);
                f.totalSize = chunked && o.offset == 0 ? static_cast<long long>(total) + phone.m_faults.sizeSkew : -1;
                f.moreData = chunked && o.offset + n < total;
                return WireSize(build(commands + ChangeXml(f), !f.moreData));
            };
            std::size_t size = fill(piece);
            if (size > limit && any) break;
            // The first command does not fit whole: send as much of it as the message holds.
            for (int tries = 0; size > limit && tries < 8; ++tries) {
                const std::size_t over = size - limit;
                if (piece <= over + 8) {
                    piece = 0;
                    break;
                }
                piece -= over + 8;
                size = fill(piece);
            }
            if (size > limit || piece == 0) {
                Problem(o.command + " " + o.uid + " does not fit into a message of " + std::to_string(limit) + " bytes");
                fatal = true;
                return;
            }
        }
        commands += ChangeXml(f);
        any = true;
        const bool last = !f.moreData;
        const int expected = f.moreData ? 213 : o.command == "Add" ? 201 : 200;
        awaiting[{msgId, cmdId}] = Awaiting{o.command, o.uid, expected, last};
        ++cmdId;
        o.offset += f.data.size();
        if (!last) {
            chunkPending = true;  // nothing follows a chunk that has more to come
            break;
        }
        outgoing.pop_front();
    }
    const bool final = outgoing.empty() && !chunkPending;
    awaiting[{msgId, syncCmdId}] = Awaiting{"Sync", {}, 200, true};
    queued = build(commands, final);
    if (final) ourPackageDone = true;
}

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
