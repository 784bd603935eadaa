// The handlers of the phone's commands: each answers its command with Status
// elements (and a Results for a device-information Get) and applies the
// phone's Add, Replace, Delete and Map to the selected store.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "engine/cycle.h"
#include "recipient/phone_item.h"
#include "recipient/recipient_text.h"
#include "syncml/agent_recipient.h"
#include "syncml/elements.h"

using syncml::recipient::CmdIDOf;
using syncml::recipient::LeafText;
using syncml::recipient::LocURIOf;
using syncml::recipient::NonEmpty;
using syncml::recipient::ToInt;

namespace {

using syncml::engine::Incoming;
using syncml::recipient::AddPhoneItem;
using syncml::recipient::Arrival;
using syncml::recipient::PhoneItem;
using syncml::recipient::ReadItem;
using syncml::recipient::Reassemble;
using syncml::recipient::kUndecodable;

}  // namespace

// Answers the Alert with Status 200 carrying the target and source of its item (empty when it has
// none) and changes nothing else.
int CSyncMLAgent_Recipient::_ParseAlertEmt(CSyncMLEmt* element, CSyncMLEmtSyncBody* body, bool advance) {
    if (element == nullptr || body == nullptr) return 0;
    auto* alert = static_cast<CSyncMLEmtAlert*>(element);
    CSyncMLEmtItem* item = alert->GetItem();
    const CxString target = item ? LocURIOf(item->m_pTarget.get()) : CxString();
    const CxString source = item ? LocURIOf(item->m_pSource.get()) : CxString();
    _AddStatus(body, advance, CmdIDOf(alert->m_pCmdID.get()), "Alert", NonEmpty(target), NonEmpty(source), 200);
    return 1;
}

// Acknowledges a Put with 200 and the source of its item; the item's data is not read.
int CSyncMLAgent_Recipient::_ParsePutEmt(CSyncMLEmt* element, CSyncMLEmtSyncBody* body, bool advance) {
    if (element == nullptr || body == nullptr) return 0;
    auto* put = static_cast<CSyncMLEmtGetPut*>(element);
    const CxString source = put->m_pItem ? LocURIOf(put->m_pItem->m_pSource.get()) : CxString();
    _AddStatus(body, advance, CmdIDOf(put->m_pCmdID.get()), "Put", nullptr, NonEmpty(source), 200);
    return 1;
}

// Acknowledges a Results with 200 and its item's source; nothing it carries is stored.
int CSyncMLAgent_Recipient::_ParseResultsEmt(CSyncMLEmt* element, CSyncMLEmtSyncBody* body, bool advance) {
    if (element == nullptr || body == nullptr) return 0;
    auto* results = static_cast<CSyncMLEmtResults*>(element);
    const CxString source = results->m_pItem ? LocURIOf(results->m_pItem->m_pSource.get()) : CxString();
    _AddStatus(body, advance, CmdIDOf(results->m_pCmdID.get()), "Results", nullptr, NonEmpty(source), 200);
    return 1;
}

// Adds the Get's Status before anything else, then, for a target naming device information, a
// Results whose CmdRef points back at the Get.
int CSyncMLAgent_Recipient::_ParseGetEmt(CSyncMLEmt* element, CSyncMLEmtSyncBody* body, bool advance) {
    if (element == nullptr || body == nullptr) return 0;
    auto* get = static_cast<CSyncMLEmtGetPut*>(element);
    const int cmdID = CmdIDOf(get->m_pCmdID.get());
    const CxString target = get->m_pItem ? LocURIOf(get->m_pItem->m_pTarget.get()) : CxString();
    _AddStatus(body, advance, cmdID, "Get", NonEmpty(target), nullptr, 200);
    // A Get without a target gets its Status only.
    if (target.empty()) return 1;

    // A lower-case copy makes the match case-insensitive and by substring, so "./DevInf12" and
    // "./devinf11" both qualify.
    CxString lower = target;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    CxString document;
    CxString contentType;
    // A target without "devinf" leaves the document empty, so it also returns 0, as does a failed
    // or empty GetDeviceInfo; the Status added above stays in the body.
    if (lower.find("devinf") != CxString::npos && !GetDeviceInfo(document, contentType)) return 0;
    if (document.empty()) return 0;

    CSyncMLEmtResults* results = body->AddResults();
    if (results == nullptr) return 0;
    // The Results takes the next command ID, moving the counter only when advance is set, and
    // refers to the Get by m_nMsgID and the Get's CmdID.
    results->SetCmdID(m_nCmdID);
    if (advance) ++m_nCmdID;
    results->SetMsgRef(m_nMsgID);
    results->SetCmdRef(cmdID);
    if (!contentType.empty()) {
        if (CSyncMLEmtMeta* meta = results->CreateMeta()) meta->AddMetInf("Type", contentType.c_str());
    }
    // The target is echoed both as TargetRef and as the item's Source, and the document goes in by
    // its size without a terminating zero.
    results->SetTargetRef(target.c_str());
    CSyncMLEmtItem* item = results->CreateItem();
    if (item == nullptr) return 0;
    if (CSyncMLEmtSource* source = item->CreateSource()) source->SetLoc(target.c_str(), "");
    item->SetData(document.data(), static_cast<int>(document.size()));
    return 1;
}

// Hands the Sync to the engine's cycle together with the Recipient's change handlers.
int CSyncMLAgent_Recipient::_ParseSyncEmt(CSyncMLEmt* element, CSyncMLEmtSyncBody* body, bool advance) {
    return syncml::engine::Cycle::TakeSync(*this, element, body, advance, syncml::engine::Cycle::RecipientChanges());
}

int CSyncMLAgent_Recipient::_ParseAddEmt(CSyncMLEmt* element, CSyncMLEmtSyncBody* body, bool advance) {
    if (element == nullptr || body == nullptr) return 0;
    auto* add = static_cast<CSyncMLEmtChange*>(element);
    const int cmdID = CmdIDOf(add->m_pCmdID.get());
    for (int i = 0; i < add->GetItemCount(); ++i) {
        CSyncMLEmtItem* item = add->GetItem(i);
        if (item == nullptr) return 0;
        const PhoneItem in = ReadItem(*item, add->m_pMeta.get());
        // Answers without storing when changes are not applied, no store is selected or the item
        // cannot be decoded; for an undecodable item Abandon is called on the incoming object only
        // when changes are applied.
        if (!m_bApplyChanges || m_pCurDB == nullptr || in.undecodable) {
            // The probe copy answers with the code of an accepted item: every
            // code has three digits, so the measure is the same.
            if (in.undecodable && m_bApplyChanges) Incoming::Of(*this).Abandon();
            _AddStatus(body, advance, cmdID, "Add", nullptr, NonEmpty(in.uid),
                       in.undecodable ? kUndecodable : in.more ? 213 : 201);
            continue;
        }
        // Reassemble joins chunks; a status of 0 means a whole item is ready, any other status is
        // sent as it is and nothing is stored.
        const Arrival got = Reassemble(Incoming::Of(*this), true, in, *item, add->m_pMeta.get());
        _AddStatus(body, advance, cmdID, "Add", nullptr, NonEmpty(in.uid), got.status != 0 ? got.status : 201);
        // Progress counts every item past reassembly, chunks awaiting more data included; the
        // Replace handler skips those.
        _IncreaseProgress();
        if (got.status != 0) continue;
        const CxString* uid = in.uid.empty() ? nullptr : &in.uid;
        bool replaced = false;
        // AddPhoneItem reports through replaced whether it overwrote an existing item, which
        // decides between CompleteModify and CompleteAdd; a missing phone uid is passed as null.
        const int handle = AddPhoneItem(*m_pCurDB, got.data, got.length, uid, got.parent, replaced);
        if (replaced) m_pCurDB->CompleteModify(handle);
        else m_pCurDB->CompleteAdd(handle, uid);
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
        if (!m_bApplyChanges || m_pCurDB == nullptr || in.undecodable) {
            if (in.undecodable && m_bApplyChanges) Incoming::Of(*this).Abandon();
            _AddStatus(body, advance, cmdID, "Replace", nullptr, NonEmpty(in.uid),
                       in.undecodable ? kUndecodable : in.more ? 213 : 201);
            continue;
        }
        const Arrival got = Reassemble(Incoming::Of(*this), false, in, *item, replace->m_pMeta.get());
        _AddStatus(body, advance, cmdID, "Replace", nullptr, NonEmpty(in.uid), got.status != 0 ? got.status : 201);
        // A chunk awaiting more data is answered and left before progress is counted.
        if (got.status == 213) continue;
        _IncreaseProgress();
        if (got.status != 0) continue;
        const CxString* uid = in.uid.empty() ? nullptr : &in.uid;
        // ModifyItem by the phone's uid returns -1 when the PC holds no such item.
        int handle = m_pCurDB->ModifyItem(in.uid, got.data, got.length, false);
        if (handle == -1) {
            // An item the PC does not know: the replace adds it.
            bool replaced = false;
            handle = AddPhoneItem(*m_pCurDB, got.data, got.length, uid, got.parent, replaced);
            // A failed add ends the handler with 0.
            if (handle == -1) return 0;
            if (replaced) m_pCurDB->CompleteModify(handle);
            else m_pCurDB->CompleteAdd(handle, uid);
        } else {
            m_pCurDB->CompleteModify(handle);
        }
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
        // The item to delete is named by its Source LocURI; the Status is 200 whether or not the
        // PC holds it, and when changes are not applied or no store is selected nothing is
        // deleted.
        const CxString uid = LocURIOf(item->m_pSource.get());
        _AddStatus(body, advance, cmdID, "Delete", nullptr, NonEmpty(uid), 200);
        if (!m_bApplyChanges || m_pCurDB == nullptr) continue;
        // DeleteItem's result goes straight to CompleteDelete, so the removal is completed in the
        // same step.
        m_pCurDB->CompleteDelete(m_pCurDB->DeleteItem(uid));
        _IncreaseProgress();
    }
    return 1;
}

// With ackOnly or no store only the Status is added; otherwise each map item pairs a target with a
// source through MapUID.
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
    // The Map's Status is always 200 and carries the Map's own target and source, not those of its
    // items.
    _AddStatus(body, advance, CmdIDOf(map->m_pCmdID.get()), "Map", NonEmpty(target), NonEmpty(source), 200);
    return 1;
}
