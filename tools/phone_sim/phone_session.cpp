// The simulated phone reading the PC's messages: the header, statuses, challenges and alerts.
#include "phone_session.h"

#include <algorithm>

#include "platform/base64.h"

namespace syncml::sim {
namespace {

bool IsSuccess(int code) { return code >= 200 && code < 300; }

// Strips a leading "./", so "./contacts" and "contacts" name the same datastore.
std::string_view Bare(std::string_view uri) { return uri.substr(0, 2) == "./" ? uri.substr(2) : uri; }

}  // namespace

// Returns the first store whose datastore address matches, or null when none does.
SimulatedPhone::Session::Store* SimulatedPhone::Session::StoreFor(std::string_view uri) {
    for (Store& store : stores)
        if (Bare(store.ds->uri) == Bare(uri)) return &store;
    return nullptr;
}

void SimulatedPhone::Session::Problem(std::string what) { phone.m_log.problems.push_back(std::move(what)); }

// Logs the status and queues it for the next message. msgRef is the MsgID of the PC message being
// read, so this must run after OnPcMessage has set pcMsgId.
void SimulatedPhone::Session::Answer(int cmdRef, std::string cmd, std::string targetRef, std::string sourceRef,
                                     int code) {
    StatusRecord r{pcMsgId, cmdRef, std::move(cmd), std::move(targetRef), std::move(sourceRef), code};
    phone.m_log.statusesSent.push_back(r);
    answers.push_back(std::move(r));
}

// Parses and checks the message, answers its header and handles the challenges before the statuses
// and commands, so retryAuth is known while the statuses are read. The current stage then decides
// which message is queued next and which stage follows. An unreadable message, or one without a
// root, header or MsgID, fails the session with nothing queued.
void SimulatedPhone::Session::OnPcMessage(std::string_view xml) {
    if (stage == Stage::Done || stage == Stage::Failed) {
        Problem("a message arrived after the session ended");
        return;
    }
    XmlDocument doc;
    std::string error;
    if (!ParseXml(xml, doc, error)) {
        Problem("unreadable message: " + error);
        stage = Stage::Failed;
        return;
    }
    const XmlNode* hdr = doc.root.Child("SyncHdr");
    const XmlNode* body = doc.root.Child("SyncBody");
    if (doc.root.name != "SyncML" || !hdr || !body) {
        Problem("message without SyncML root, header or body");
        stage = Stage::Failed;
        return;
    }
    pcMsgId = hdr->NumberAt("MsgID", -1);
    if (pcMsgId < 0) {
        Problem("message header without MsgID");
        stage = Stage::Failed;
        return;
    }
    // The PC answers in the phone's version of SyncML.
    const int version = phone.m_config.version;
    // A configured version of 12 expects "1.2", 10 expects "1.0", and any other expects "1.1". A
    // mismatch is logged, and the message is still read.
    const std::string verDtd = version == 12 ? "1.2" : version == 10 ? "1.0" : "1.1";
    if (const std::string got = hdr->TextAt("VerDTD"); got != verDtd)
        Problem("the PC's message is SyncML " + got + ", the phone's " + verDtd);
    // The session id is adopted only from the PC's first message.
    if (stage == Stage::AwaitPcAlert) sessionId = hdr->TextAt("SessionID");
    if (const std::string source = hdr->TextAt("Source/LocURI"); !source.empty()) pcUri = source;
    // Positive values override earlier ones; missing or zero values keep them.
    if (const int n = hdr->NumberAt("Meta/MaxMsgSize", 0); n > 0) pcMaxMsgSize = n;
    if (const int n = hdr->NumberAt("Meta/MaxObjSize", 0); n > 0) pcMaxObjSize = n;
    Answer(0, "SyncHdr", hdr->TextAt("Target/LocURI"), hdr->TextAt("Source/LocURI"), 200);

    pcFinal = body->Has("Final");
    // Reset for each message; an Alert 222 in this message sets it again.
    pcAskedNext = false;
    HandleChallenge(*body);
    if (stage == Stage::Suspending) {
        // The PC's answer to the suspension: its statuses count, nothing else is carried out.
        for (const XmlNode& cmd : body->children)
            if (cmd.name == "Status") HandleStatus(cmd);
        // No message follows a suspension, so the queued answers are dropped.
        answers.clear();
        suspended = true;
        for (Store& store : stores) store.ds->suspended = true;
        stage = Stage::Done;
        return;
    }
    bool sawAlert206 = false;
    for (const XmlNode& cmd : body->children) {
        if (cmd.name == "Final") continue;
        if (cmd.name == "Status") HandleStatus(cmd);
        else HandleCommand(doc, cmd, sawAlert206);
    }
    // Suspending is skipped while a challenge is being retried or after a fatal problem. It
    // replaces the message that would otherwise be queued.
    if (!fatal && !retryAuth && (stage == Stage::AwaitInitReply || stage == Stage::Syncing) && SuspendsNow()) {
        QueueSuspend();
        stage = Stage::Suspending;
        return;
    }

    switch (stage) {
    case Stage::AwaitPcAlert:
        // An Alert 206 for an unknown datastore leaves stores empty, so both cases end here. They
        // send a closing message with the statuses and then fail.
        if (!sawAlert206 || stores.empty()) {
            Problem(sawAlert206 ? "the PC alerted an unknown datastore" : "the PC's first message has no Alert 206");
            QueueAnswerMessage(true, true);
            stage = Stage::Failed;
            return;
        }
        QueueInitPackage();
        stage = Stage::AwaitInitReply;
        return;
    case Stage::AwaitInitReply:
        if (retryAuth) {
            // With challengeNewSession set, a phone-opened retry starts a new session id, restarts
            // message numbering, and forgets the queued and awaited statuses.
            if (phone.m_config.challengeNewSession && phoneOpened) {
                sessionId = std::to_string(++phone.m_sessionCounter);
                msgId = 0;
                answers.clear();
                awaiting.clear();
            }
            if (phoneOpened) QueueFirstMessage(true);
            else QueueInitPackage(true);
            return;
        }
        if (fatal) break;
        // The outgoing changes are built once, when the PC's reply to the initialisation arrives.
        PrepareChanges();
        stage = Stage::Syncing;
        QueueSyncMessage();
        break;
    case Stage::Syncing:
        if (fatal) break;
        if (!ourPackageDone) {
            QueueSyncMessage();
        } else if (pcFinal && phone.m_config.alert222AfterFinal && !askedAfterFinal) {
            // As some clients do: the PC's final package is answered once more with Statuses
            // and Alert 222, and only the PC's answer to that gets the closing message.
            QueueAnswerMessage(false, false);
            askedAfterFinal = true;
        } else if (pcFinal) {
            if (incoming) {
                Problem("the PC ended its package inside chunked item " + incoming->uid);
                incoming.reset();
            }
            QueueAnswerMessage(true, true);
            // Commit runs only after the closing message is queued, and only when the PC's package
            // was final.
            Commit();
            stage = Stage::Closing;
        } else if (pcAskedNext) {
            // The PC asks for more of the phone's package, which already ended (its Final got
            // lost on the way): the phone ends its package again instead of asking back.
            QueueAnswerMessage(true, false);
        } else {
            QueueAnswerMessage(false, false);
        }
        break;
    case Stage::Closing:
        // The PC's reply to the closing message ends the session; its contents are already read
        // above.
        stage = Stage::Done;
        break;
    default:
        break;
    }
    if (fatal) stage = Stage::Failed;
}

// Matches the status to the phone's command by (MsgRef, CmdRef). Each awaited entry is consumed
// once, so a repeated status is logged as one for no command.
void SimulatedPhone::Session::HandleStatus(const XmlNode& status) {
    StatusRecord r{status.NumberAt("MsgRef", 0), status.NumberAt("CmdRef", 0), status.TextAt("Cmd"),
                   status.TextAt("TargetRef"), status.TextAt("SourceRef"), status.NumberAt("Data", 0)};
    phone.m_log.statusesReceived.push_back(r);
    const auto it = awaiting.find({r.msgRef, r.cmdRef});
    if (it == awaiting.end()) {
        Problem("status for no command of the phone: MsgRef " + std::to_string(r.msgRef) + " CmdRef " +
                std::to_string(r.cmdRef));
        return;
    }
    const Awaiting sent = it->second;
    awaiting.erase(it);
    // A negative store index marks a command tied to no datastore.
    Store* store = sent.store >= 0 ? &stores[static_cast<std::size_t>(sent.store)] : nullptr;
    // A challenged package is refused as a whole; the phone sends it again.
    if (retryAuth && (r.code == 401 || r.code == 407)) return;
    if (sent.cmd != r.cmd) Problem("status names " + r.cmd + " for the phone's " + sent.cmd);
    const std::string what = sent.cmd + (sent.uid.empty() ? "" : " " + sent.uid) + ": status " + std::to_string(r.code);
    if (sent.cmd == "SyncHdr") {
        if (!IsSuccess(r.code)) {
            Problem("the PC refused the phone's header: " + std::to_string(r.code));
            fatal = true;
        }
    } else if (sent.cmd == "Alert" && sent.uid == "sync" && store) {
        // 508 turns the store's sync slow.
        if (r.code == 508) {
            store->slow = true;
        } else if (r.code == 404 && stores.size() > 1) {
            // A datastore the PC does not serve: the session goes on with the others.
            store->refused = true;
            phone.m_log.unserved.push_back(store->ds->uri);
            if (std::all_of(stores.begin(), stores.end(), [](const Store& s) { return s.refused; })) {
                Problem("the PC serves none of the phone's datastores");
                fatal = true;
            }
        } else if (!IsSuccess(r.code)) {
            Problem("the PC refused the sync Alert: " + std::to_string(r.code));
            fatal = true;
        }
    } else if (sent.cmd == "Add" || sent.cmd == "Replace" || sent.cmd == "Delete") {
        // A chunk must get 213. A finished Delete accepts 200 or 211, and Add or Replace accept
        // 200 or 201.
        const bool ok = sent.expected == 213 ? r.code == 213
                        : sent.cmd == "Delete" ? (r.code == 200 || r.code == 211)
                                               : (r.code == 200 || r.code == 201);
        if (!ok) Problem("the PC refused " + what);
        else if (sent.lastPiece && store) store->acknowledged.insert(sent.uid);
    } else if (!IsSuccess(r.code)) {
        Problem("the PC refused " + what);
    }
}

// Every header status with a Chal is read. A NextNonce is decoded and kept as the phone's nonce in
// any stage. Only a 401 or 407 while waiting for the init reply counts as a challenge, and at most
// challengeRetries of them are answered. The Chal's Meta/Type picks MD5, otherwise Basic.
void SimulatedPhone::Session::HandleChallenge(const XmlNode& body) {
    retryAuth = false;
    for (const XmlNode& status : body.children) {
        if (status.name != "Status" || status.TextAt("Cmd") != "SyncHdr") continue;
        const XmlNode* chal = status.Child("Chal");
        if (chal == nullptr) continue;
        std::string nonce;
        if (const std::string next = chal->TextAt("Meta/NextNonce"); !next.empty()) {
            if (!platform::Base64Decode(next, nonce)) Problem("the PC's NextNonce is not Base64: " + next);
            else phone.m_config.nonce = nonce;
        }
        const int code = status.NumberAt("Data", 0);
        if ((code != 401 && code != 407) || stage != Stage::AwaitInitReply) continue;
        phone.m_log.challenges.push_back(nonce);
        if (challengesAnswered >= phone.m_config.challengeRetries) continue;
        ++challengesAnswered;
        retryAuth = true;
        credentialKind = chal->TextAt("Meta/Type") == "syncml:auth-md5" ? Credentials::Md5 : Credentials::Basic;
    }
}

// A change outside a Sync goes to the first store, or to none (status 500) when the session has no
// store. Every command here is counted for fault injection.
void SimulatedPhone::Session::HandleCommand(const XmlDocument& doc, const XmlNode& cmd, bool& sawAlert206) {
    if (cmd.name == "Add" || cmd.name == "Replace" || cmd.name == "Delete") {
        HandleChange(cmd, stores.empty() ? nullptr : &stores.front());
        return;
    }
    const int cmdId = cmd.NumberAt("CmdID", 0);
    ++pcCommands;
    const bool fail = phone.m_faults.failCommand > 0 && pcCommands == phone.m_faults.failCommand;
    const int failCode = phone.m_faults.failCode;
    if (cmd.name == "Sync") {
        HandleSync(cmd, cmdId, fail);
    } else if (cmd.name == "Alert") {
        const int code = cmd.NumberAt("Data", 0);
        const std::string target = cmd.TextAt("Item/Target/LocURI");
        const std::string source = cmd.TextAt("Item/Source/LocURI");
        int answer = 200;
        if (fail) {
            answer = failCode;
        } else if (code == 206 && stage == Stage::AwaitPcAlert) {
            sawAlert206 = true;
            if (Datastore* ds = phone.FindDatastore(target)) {
                stores.clear();
                stores.push_back(Store{});
                stores.back().ds = ds;
                stores.back().pcDb = source;
            } else {
                answer = 404;
            }
        } else if (code >= 200 && code <= 205) {
            // The PC's sync Alert decides the mode only while the phone waits
            // for it: the mode asked for, or a slow sync (a PC that answers a
            // slow sync with 200 still gets the phone's whole package).
            if (stage == Stage::AwaitInitReply) {
                Store* store = StoreFor(target);
                if (!store && stores.size() == 1) store = &stores.front();
                if (!store) {
                    answer = 404;
                    Problem("the PC alerted datastore " + target + ", which the phone does not sync");
                } else {
                    store->pcMode = code;
                    // The PC's 201 makes the sync slow whatever the phone asked. Other differing
                    // codes are only logged, unless the phone itself asked for a slow sync.
                    if (code == 201) store->slow = true;
                    else if (code != store->mode && store->mode != 201)
                        Problem("the PC answered mode " + std::to_string(code) + " to " + std::to_string(store->alertCode));
                }
            }
        } else if (code == 222) {
            pcAskedNext = true;
        } else {
            answer = 406;
            Problem("unsupported alert code " + std::to_string(code));
        }
        Answer(cmdId, "Alert", target, source, answer);
    } else if (cmd.name == "Get") {
        const std::string target = cmd.TextAt("Item/Target/LocURI");
        // Any target containing "devinf" is answered 200, and the device information goes out as
        // Results in the next message.
        const bool devinf = target.find("devinf") != std::string::npos;
        Answer(cmdId, "Get", target, {}, fail ? failCode : devinf ? 200 : 404);
        if (!fail && devinf) resultsToSend.emplace_back(pcMsgId, cmdId);
    } else if (cmd.name == "Put" || cmd.name == "Results") {
        // The last Put or Results with data overwrites the logged device information of the PC.
        if (const XmlNode* data = cmd.Find("Item/Data")) phone.m_log.pcDeviceInfo.assign(doc.Inner(*data));
        Answer(cmdId, cmd.name, {}, cmd.TextAt("Item/Source/LocURI"), fail ? failCode : 200);
    } else if (cmd.name == "Map") {
        Answer(cmdId, "Map", cmd.TextAt("Target/LocURI"), cmd.TextAt("Source/LocURI"), fail ? failCode : 200);
    } else {
        Problem("unexpected command " + cmd.name);
        static const std::set<std::string> known = {"Atomic", "Copy", "Exec", "Search", "Sequence"};
        // Only these known commands get a 406; other unknown commands get no status at all.
        if (known.count(cmd.name)) Answer(cmdId, cmd.name, {}, {}, 406);
    }
}

}  // namespace syncml::sim
