// The simulated phone's Sync package: a Sync per datastore, its changes split over messages
// within the message size, large items in chunks.
#include <algorithm>
#include <climits>

#include "phone_session.h"

namespace syncml::sim {

// The smaller of the phone's own and the PC's positive maximums, or INT_MAX when neither is set.
int SimulatedPhone::Session::MessageLimit() const {
    int limit = phone.m_config.maxMsgSize > 0 ? phone.m_config.maxMsgSize : INT_MAX;
    if (pcMaxMsgSize > 0) limit = std::min(limit, pcMaxMsgSize);
    return limit;
}

// Measures the message as sent, after WireText and encoding with the configured codec. A failed
// encoding gives SIZE_MAX, which exceeds any limit.
std::size_t SimulatedPhone::Session::WireSize(const std::string& xml) {
    std::string wire;
    const std::string spelled = phone.WireText(xml);
    if (!EncodeMessage(phone.m_config.codec, spelled, phone.m_config.wbxmlStringTable, wire)) return SIZE_MAX;
    return wire.size();
}

// Appends Syncs starting at the store index sending, which advances only once a store's changes
// have all gone out. The message is Final only after every store is done. On a fatal problem, no
// message is queued.
void SimulatedPhone::Session::QueueSyncMessage() {
    const std::string header = HeaderXml(NextHeader(false));
    int cmdId = 1;
    const std::string answersXml = AnswersXml(cmdId);
    std::string syncs;
    while (sending < stores.size()) {
        Store& store = stores[sending];
        if (store.refused) {
            ++sending;
            continue;
        }
        if (!AppendSync(store, header, answersXml, syncs, cmdId)) break;
        ++sending;
    }
    if (fatal) return;
    const bool final = sending >= stores.size();
    queued = DocumentXml(phone.m_config.version, header, answersXml + syncs, final);
    if (final) ourPackageDone = true;
}

// Returns true when this store's queue is fully sent. On false, the caller resends this store in
// the next message. The Sync's command id is taken before its commands and handed back when
// nothing of the store is added.
bool SimulatedPhone::Session::AppendSync(Store& store, const std::string& header, const std::string& answersXml,
                                         std::string& syncs, int& cmdId) {
    const PhoneConfig& c = phone.m_config;
    Datastore* ds = store.ds;
    std::deque<Outgoing>& outgoing = store.outgoing;
    const int syncCmdId = cmdId++;
    MetaEntries syncMeta;
    if (c.maxObjSize > 0) syncMeta.emplace_back("MaxObjSize", std::to_string(c.maxObjSize));
    const int announced = c.sendNumberOfChanges ? store.numberOfChanges : -1;
    const std::size_t limit = static_cast<std::size_t>(MessageLimit());
    auto syncXml = [&](const std::string& commands) {
        return SyncXml(syncCmdId, store.pcDb, ds->uri, syncMeta, announced, commands);
    };
    auto build = [&](const std::string& commands, bool final) {
        return DocumentXml(c.version, header, answersXml + syncs + syncXml(commands), final);
    };
    // The phone's chunk size and the PC's MaxObjSize combine to the smaller of the two positive
    // values; 0 means no chunking.
    int objLimit = c.chunkSize > 0 ? c.chunkSize : 0;
    if (pcMaxObjSize > 0) objLimit = objLimit > 0 ? std::min(objLimit, pcMaxObjSize) : pcMaxObjSize;

    // A Sync of another datastore already in the message: this one's first command goes whole
    // or waits for the next message.
    const bool others = !syncs.empty();
    // Checks whether even an empty Sync for this store still fits after the other stores' Syncs.
    if (others && (WireSize(build({}, outgoing.empty())) > limit)) {
        --cmdId;
        return false;
    }
    std::string commands;
    // any means the message already holds a command, so a command that does not fit waits for the
    // next message instead of failing the session.
    bool any = others;
    bool chunkPending = false;
    bool full = false;
    while (!outgoing.empty()) {
        Outgoing& o = outgoing.front();
        ChangeFields f{o.command, cmdId, ds->contentType, o.uid, {}, -1, false, c.base64Items};
        if (o.command == "Delete") {
            // A Delete is never split: it goes whole or waits. It is fatal only as the first
            // command of a message.
            if (WireSize(build(commands + ChangeXml(f), true)) > limit) {
                if (any) {
                    full = true;
                    break;
                }
                Problem("a Delete does not fit into a message of " + std::to_string(limit) + " bytes");
                fatal = true;
                return false;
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
            // Only items larger than objLimit are split. With objLimit 100, a 250-byte item goes
            // out as 100, 100 and 50 bytes.
            if (objLimit > 0 && total > static_cast<std::size_t>(objLimit)) piece = std::min(piece, std::size_t(objLimit));
            auto fill = [&](std::size_t n) {
                const bool chunked = o.offset > 0 || n < total;
                f.data.assign(data, o.offset, n);
                // Only the first chunk carries Size, offset by the injected sizeSkew. MoreData is
                // set on every piece but the last.
                f.totalSize = chunked && o.offset == 0 ? static_cast<long long>(total) + phone.m_faults.sizeSkew : -1;
                f.moreData = chunked && o.offset + n < total;
                return WireSize(build(commands + ChangeXml(f), !f.moreData));
            };
            std::size_t size = fill(piece);
            // A piece of a later command that does not fit leaves the rest of the queue for the
            // next message.
            if (size > limit && any) {
                full = true;
                break;
            }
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
                return false;
            }
        }
        commands += ChangeXml(f);
        any = true;
        const bool last = !f.moreData;
        // Intermediate chunks expect 213; finished items expect 201 for Add and 200 otherwise.
        // Only the last piece lets HandleStatus mark the uid acknowledged.
        const int expected = f.moreData ? 213 : o.command == "Add" ? 201 : 200;
        awaiting[{msgId, cmdId}] = Awaiting{o.command, o.uid, expected, last, IndexOf(store)};
        ++cmdId;
        // The offset advances by the bytes sent, so the next call resumes the item where this
        // piece ended.
        o.offset += f.data.size();
        if (!last) {
            chunkPending = true;  // nothing follows a chunk that has more to come
            break;
        }
        outgoing.pop_front();
    }
    if (others && commands.empty() && !outgoing.empty()) {
        // Nothing of this datastore fitted beside the others: all of it goes in the next message.
        --cmdId;
        return false;
    }
    // The Sync is awaited even when it holds no commands.
    awaiting[{msgId, syncCmdId}] = Awaiting{"Sync", {}, 200, true, IndexOf(store)};
    syncs += syncXml(commands);
    return !full && !chunkPending && outgoing.empty();
}

}  // namespace syncml::sim
