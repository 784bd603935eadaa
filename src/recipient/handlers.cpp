// The handlers of the phone's commands: each answers its command with Status
// elements (and a Results for a device-information Get) and applies the
// phone's Add, Replace, Delete and Map to the selected store.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "model/item_data.h"
#include "recipient/recipient_text.h"
#include "syncml/agent_recipient.h"
#include "syncml/elements.h"

using syncml::recipient::CmdIDOf;
using syncml::recipient::LeafText;
using syncml::recipient::LocURIOf;
using syncml::recipient::NonEmpty;
using syncml::recipient::ToInt;

namespace {

// Status of an item whose data does not decode as its Format says.
constexpr int kUndecodable = 400;

// What the change handlers read from one item of the phone.
struct PhoneItem {
    CxString uid;
    CxString parent;
    const char* data = nullptr;
    int length = 0;
    bool more = false;
    bool undecodable = false;  // the data is marked b64 but is no base64
    std::string decoded;       // the bytes of b64 data, with the terminator a parsed value has
};

// The item as the store takes it. Data marked b64 (on the item or its command) is stored as
// the bytes it stands for; items going out are never encoded, so a later session sends the
// phone those bytes.
PhoneItem ReadItem(CSyncMLEmtItem& item, const CSyncMLEmtMeta* commandMeta) {
    PhoneItem out;
    out.uid = LocURIOf(item.m_pSource.get());
    out.parent = LocURIOf(item.m_pSourceParent.get());
    if (item.m_pData) {
        int n = 0;
        const char* value = item.m_pData->GetValue(n);
        if (value != nullptr && n > 0) {
            out.data = value;
            out.length = n;  // a parsed value counts the terminating zero, as the store expects
        }
    }
    out.more = item.m_bMoreData;
    const std::string_view format = syncml::model::DataFormat(commandMeta, item.m_pMeta.get());
    if (out.data != nullptr && syncml::model::IsBase64Format(format)) {
        std::string_view text(out.data, static_cast<std::size_t>(out.length));
        if (text.back() == '\0') text.remove_suffix(1);
        if (!syncml::model::DecodeData(format, text, out.decoded).ok()) {
            out.undecodable = true;
            return out;
        }
        out.decoded.push_back('\0');
        out.data = out.decoded.data();
        out.length = static_cast<int>(out.decoded.size());
    }
    return out;
}

// Adds an item of the phone to the store. After a failed session the store recovers an item
// whose uid its backup knows with the backup's handle and the backup's data, and that data
// may be older than what the phone sends now (the phone changed the item in the meantime).
// The phone's bytes are then put in, keeping the recovered handle; a first chunk leaves the
// item open for the chunks that follow. `replaced` tells that the item must be completed as
// a replace (it is no longer a pending add). The handle, or -1.
int AddPhoneItem(CSyncMLDB_CT& db, const char* data, int length, const CxString* uid, bool more,
                 const char* parent, bool& replaced) {
    replaced = false;
    const int count = db.GetItemCount();
    const int handle = db.AddItem(data, length, uid, more, parent);
    if (handle == -1 || uid == nullptr || db.GetItemCount() == count) return handle;  // a next chunk
    char* held = nullptr;
    int heldLength = 0;
    db.GetItem(handle, held, heldLength);
    const bool same = heldLength == length && (length == 0 || std::equal(held, held + length, data));
    delete[] held;
    if (same && !more) return handle;
    // A new item already holds these bytes, so putting them in again changes nothing for it.
    db.ModifyItem(handle, CxString(data, static_cast<std::size_t>(length)));
    if (more) db.ModifyItem(*uid, data, length, true);
    replaced = !more;
    return handle;
}

}  // namespace

int CSyncMLAgent_Recipient::_ParseAlertEmt(CSyncMLEmt* element, CSyncMLEmtSyncBody* body, bool advance) {
    if (element == nullptr || body == nullptr) return 0;
    auto* alert = static_cast<CSyncMLEmtAlert*>(element);
    CSyncMLEmtItem* item = alert->GetItem();
    const CxString target = item ? LocURIOf(item->m_pTarget.get()) : CxString();
    const CxString source = item ? LocURIOf(item->m_pSource.get()) : CxString();
    _AddStatus(body, advance, CmdIDOf(alert->m_pCmdID.get()), "Alert", NonEmpty(target), NonEmpty(source), 200);
    return 1;
}

int CSyncMLAgent_Recipient::_ParsePutEmt(CSyncMLEmt* element, CSyncMLEmtSyncBody* body, bool advance) {
    if (element == nullptr || body == nullptr) return 0;
    auto* put = static_cast<CSyncMLEmtGetPut*>(element);
    const CxString source = put->m_pItem ? LocURIOf(put->m_pItem->m_pSource.get()) : CxString();
    _AddStatus(body, advance, CmdIDOf(put->m_pCmdID.get()), "Put", nullptr, NonEmpty(source), 200);
    return 1;
}

int CSyncMLAgent_Recipient::_ParseResultsEmt(CSyncMLEmt* element, CSyncMLEmtSyncBody* body, bool advance) {
    if (element == nullptr || body == nullptr) return 0;
    auto* results = static_cast<CSyncMLEmtResults*>(element);
    const CxString source = results->m_pItem ? LocURIOf(results->m_pItem->m_pSource.get()) : CxString();
    _AddStatus(body, advance, CmdIDOf(results->m_pCmdID.get()), "Results", nullptr, NonEmpty(source), 200);
    return 1;
}

int CSyncMLAgent_Recipient::_ParseGetEmt(CSyncMLEmt* element, CSyncMLEmtSyncBody* body, bool advance) {
    if (element == nullptr || body == nullptr) return 0;
    auto* get = static_cast<CSyncMLEmtGetPut*>(element);
    const int cmdID = CmdIDOf(get->m_pCmdID.get());
    const CxString target = get->m_pItem ? LocURIOf(get->m_pItem->m_pTarget.get()) : CxString();
    _AddStatus(body, advance, cmdID, "Get", NonEmpty(target), nullptr, 200);
    if (target.empty()) return 1;

    CxString lower = target;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    CxString document;
    CxString contentType;
    if (lower.find("devinf") != CxString::npos && !GetDeviceInfo(document, contentType)) return 0;
    if (document.empty()) return 0;

    CSyncMLEmtResults* results = body->AddResults();
    if (results == nullptr) return 0;
    results->SetCmdID(m_nCmdID);
    if (advance) ++m_nCmdID;
    results->SetMsgRef(m_nMsgID);
    results->SetCmdRef(cmdID);
    if (!contentType.empty()) {
        if (CSyncMLEmtMeta* meta = results->CreateMeta()) meta->AddMetInf("Type", contentType.c_str());
    }
    results->SetTargetRef(target.c_str());
    CSyncMLEmtItem* item = results->CreateItem();
    if (item == nullptr) return 0;
    if (CSyncMLEmtSource* source = item->CreateSource()) source->SetLoc(target.c_str(), "");
    item->SetData(document.data(), static_cast<int>(document.size()));
    return 1;
}

int CSyncMLAgent_Recipient::_ParseSyncEmt(CSyncMLEmt* element, CSyncMLEmtSyncBody* body, bool advance) {
    if (element == nullptr || body == nullptr) return 0;
    auto* sync = static_cast<CSyncMLEmtSync*>(element);
    const CxString target = LocURIOf(sync->m_pTarget.get());
    const CxString source = LocURIOf(sync->m_pSource.get());
    _AddStatus(body, advance, CmdIDOf(sync->m_pCmdID.get()), "Sync", NonEmpty(target), NonEmpty(source), 200);

    const CxString announced = LeafText(sync->m_pNumberOfChanges.get());
    const int changes = announced.empty() ? -1 : ToInt(announced.c_str());

    const char* maxObj = sync->m_pMeta ? sync->m_pMeta->GetMaxObjSize() : nullptr;
    // A limit below one byte would cut large objects into empty chunks for
    // ever; such an announcement is ignored.
    if (maxObj != nullptr && *maxObj != 0 && !m_bUserMaxObjSize && ToInt(maxObj) > 0) {
        m_nMaxObjSize = ToInt(maxObj);
        if (m_nMaxObjSize > m_nMaxMsgSize) m_nMaxObjSize = (m_nMaxMsgSize / 3) * 2;
    }
    if (m_nMaxObjSize == -1 && m_nMaxMsgSize > 0) m_nMaxObjSize = (m_nMaxMsgSize / 3) * 2;
    _SetReadProgress(changes >= 0 ? changes : 1000);

    // In the probe copy (changes not applied) the inner answers consume no
    // command number either.
    const bool inner = m_bApplyChanges;
    for (int i = 0; i < sync->GetCmdCount(); ++i) {
        CSyncMLEmt* cmd = sync->GetCmd(i);
        if (cmd == nullptr || cmd->m_pTag == nullptr) continue;
        const CxString tag = cmd->m_pTag;
        if (tag == "Add") {
            _ParseAddEmt(cmd, body, inner);
        } else if (tag == "Delete") {
            _ParseDelEmt(cmd, body, inner);
        } else if (tag == "Replace") {
            _ParseReplaceEmt(cmd, body, inner);
        }
    }
    return 1;
}

int CSyncMLAgent_Recipient::_ParseAddEmt(CSyncMLEmt* element, CSyncMLEmtSyncBody* body, bool advance) {
    if (element == nullptr || body == nullptr) return 0;
    auto* add = static_cast<CSyncMLEmtChange*>(element);
    const int cmdID = CmdIDOf(add->m_pCmdID.get());
    for (int i = 0; i < add->GetItemCount(); ++i) {
        CSyncMLEmtItem* item = add->GetItem(i);
        if (item == nullptr) return 0;
        const PhoneItem in = ReadItem(*item, add->m_pMeta.get());
        _AddStatus(body, advance, cmdID, "Add", nullptr, NonEmpty(in.uid),
                   in.undecodable ? kUndecodable : in.more ? 213 : 201);
        if (!m_bApplyChanges || m_pCurDB == nullptr || in.undecodable) continue;
        const CxString* uid = in.uid.empty() ? nullptr : &in.uid;
        // The store appends the chunks of an added object one after another,
        // so a chunk followed by more goes in without its parsed terminator;
        // otherwise the object would hold a zero byte at every chunk border.
        const int length = in.more && in.length > 1 ? in.length - 1 : in.length;
        bool replaced = false;
        const int handle = AddPhoneItem(*m_pCurDB, in.data, length, uid, in.more, NonEmpty(in.parent), replaced);
        if (replaced) m_pCurDB->CompleteModify(handle);
        else if (!in.more) m_pCurDB->CompleteAdd(handle, uid);
        _IncreaseProgress();
    }
    return 1;
}

int CSyncMLAgent_Recipient::_ParseReplaceEmt(CSyncMLEmt* element, CSyncMLEmtSyncBody* body, bool advance) {
    if (element == nullptr || body == nullptr) return 0;
    auto* replace = static_cast<CSyncMLEmtChange*>(element);
    const int cmdID = CmdIDOf(replace->m_pCmdID.get());
    for (int i = 0; i < replace->GetItemCount(); ++i) {
        CSyncMLEmtItem* item = replace->GetItem(i);
        if (item == nullptr) return 0;
        const PhoneItem in = ReadItem(*item, replace->m_pMeta.get());
        _AddStatus(body, advance, cmdID, "Replace", nullptr, NonEmpty(in.uid),
                   in.undecodable ? kUndecodable : in.more ? 213 : 201);
        if (!m_bApplyChanges || m_pCurDB == nullptr || in.undecodable) continue;
        const CxString* uid = in.uid.empty() ? nullptr : &in.uid;
        int handle = m_pCurDB->ModifyItem(in.uid, in.data, in.length, in.more);
        if (handle == -1) {
            // An item the PC does not know: the replace adds it.
            bool replaced = false;
            handle = AddPhoneItem(*m_pCurDB, in.data, in.length, uid, in.more, NonEmpty(in.parent), replaced);
            if (handle == -1) return 0;
            if (replaced) m_pCurDB->CompleteModify(handle);
            else if (!in.more) m_pCurDB->CompleteAdd(handle, uid);
        } else if (!in.more) {
            m_pCurDB->CompleteModify(handle);
        }
        if (!in.more) _IncreaseProgress();
    }
    return 1;
}

int CSyncMLAgent_Recipient::_ParseDelEmt(CSyncMLEmt* element, CSyncMLEmtSyncBody* body, bool advance) {
    if (element == nullptr || body == nullptr) return 0;
    auto* del = static_cast<CSyncMLEmtChange*>(element);
    const int cmdID = CmdIDOf(del->m_pCmdID.get());
    for (int i = 0; i < del->GetItemCount(); ++i) {
        CSyncMLEmtItem* item = del->GetItem(i);
        if (item == nullptr) return 0;
        const CxString uid = LocURIOf(item->m_pSource.get());
        _AddStatus(body, advance, cmdID, "Delete", nullptr, NonEmpty(uid), 200);
        if (!m_bApplyChanges || m_pCurDB == nullptr) continue;
        m_pCurDB->CompleteDelete(m_pCurDB->DeleteItem(uid));
        _IncreaseProgress();
    }
    return 1;
}

int CSyncMLAgent_Recipient::_ParseMapEmt(CSyncMLEmt* element, CSyncMLEmtSyncBody* body, bool ackOnly, bool advance) {
    if (element == nullptr || body == nullptr) return 0;
    auto* map = static_cast<CSyncMLEmtMap*>(element);
    if (!ackOnly && m_pCurDB != nullptr) {
        for (int i = 0; i < map->GetMapItemCount(); ++i) {
            CSyncMLEmtMapItem* mapItem = map->GetMapItem(i);
            if (mapItem == nullptr) continue;
            const CxString target = LocURIOf(mapItem->m_pTarget.get());
            const CxString source = LocURIOf(mapItem->m_pSource.get());
            // A map item without both identifiers would give an item an empty uid.
            if (target.empty() || source.empty()) continue;
            m_pCurDB->MapUID(target, source);
        }
    }
    const CxString target = LocURIOf(map->m_pTarget.get());
    const CxString source = LocURIOf(map->m_pSource.get());
    _AddStatus(body, advance, CmdIDOf(map->m_pCmdID.get()), "Map", NonEmpty(target), NonEmpty(source), 200);
    return 1;
}
