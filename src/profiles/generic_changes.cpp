// The generic profile's handlers of the client's changes.
#include "profiles/generic_changes.h"

#include <memory>

#include "model/element_text.h"
#include "recipient/phone_item.h"

namespace syncml::profiles {

namespace {

using model::CmdIDOf;
using model::LocURIOf;
using model::NonEmpty;
using recipient::PhoneItem;

// Add and Replace items share one handler, and Kind picks the command name and the ModeSession
// call. Delete has a handler of its own because its items carry only a Source uid.
enum class Kind { Add, Replace };

}  // namespace

// The session is made on first use, and later calls return the same one. A copy-assigned agent has
// its session reset, so its next call here starts a fresh one.
ModeSession& GenericChanges::Modes(CGenericDS_SyncML_Agent& agent) {
    if (!agent.m_pModes) agent.m_pModes = std::make_unique<ModeSession>();
    return *agent.m_pModes;
}

const engine::ChangeHandlers& GenericChanges::Handlers() {
    // Add and Replace: each item answered with the code its mode gives (the
    // probe copy, which applies nothing, with the code the command would get).
    static constexpr auto change = [](CSyncMLAgent_Recipient& base, CSyncMLEmt* element, CSyncMLEmtSyncBody* body,
                                      bool advance, Kind kind) {
        // A missing command or reply body fails the command before any Status is added.
        if (element == nullptr || body == nullptr) return 0;
        auto& a = static_cast<CGenericDS_SyncML_Agent&>(base);
        ModeSession& modes = Modes(a);
        auto* cmd = static_cast<CSyncMLEmtChange*>(element);
        const int cmdID = CmdIDOf(cmd->m_pCmdID.get());
        const char* name = kind == Kind::Add ? "Add" : "Replace";
        for (int i = 0; i < cmd->GetItemCount(); ++i) {
            CSyncMLEmtItem* item = cmd->GetItem(i);
            // A null item stops with 0, but the Statuses of earlier items of the same command stay
            // in the body.
            if (item == nullptr) return 0;
            const PhoneItem in = recipient::ReadItem(*item, cmd->m_pMeta.get());
            // The probe copy answers with the code the command would get:
            // every code has three digits, so the measure is the same.
            int code = modes.StatusOf(name, in.more);
            const bool apply = a.m_bApplyChanges && a.m_pCurDB != nullptr;
            // An undecodable item drops whatever Incoming has gathered for a split item. It is
            // answered with kUndecodable whether or not changes are applied.
            if (in.undecodable) {
                if (apply) engine::Incoming::Of(a).Abandon();
                code = recipient::kUndecodable;
            } else if (apply && modes.TakesChanges()) {
                // A zero status from Reassemble means the item is whole and goes to the mode. Any
                // other status is answered as it stands.
                const recipient::Arrival got = recipient::Reassemble(engine::Incoming::Of(a), kind == Kind::Add, in,
                                                                     *item, cmd->m_pMeta.get());
                code = got.status;
                if (code == 0) {
                    const Taken taken = kind == Kind::Add
                                            ? modes.Add(*a.m_pCurDB, in.uid, got.data, got.length, got.parent)
                                            : modes.Replace(*a.m_pCurDB, in.uid, got.data, got.length, got.parent);
                    code = taken.status;
                }
                // An Add counts progress on every chunk, a Replace only on its last chunk (more
                // unset).
                if (kind == Kind::Add || !in.more) a._IncreaseProgress();
            } else if (apply && (kind == Kind::Add || !in.more)) {
                a._IncreaseProgress();  // refused by the mode (403): the client keeps it
            }
            // A zero code, which only the mode's Add or Replace can give here, fails the whole
            // command with no Status for this item.
            if (code == 0) return 0;
            a._AddStatus(body, advance, cmdID, name, nullptr, NonEmpty(in.uid), code);
        }
        // A command with no items also returns 1, with no Status added.
        return 1;
    };
    // The handlers are listed as Add, Replace, Delete. The lambdas capture nothing, so the table
    // can be a static constexpr.
    static constexpr engine::ChangeHandlers kGeneric{
        [](CSyncMLAgent_Recipient& a, CSyncMLEmt* cmd, CSyncMLEmtSyncBody* body, bool advance) {
            return change(a, cmd, body, advance, Kind::Add);
        },
        [](CSyncMLAgent_Recipient& a, CSyncMLEmt* cmd, CSyncMLEmtSyncBody* body, bool advance) {
            return change(a, cmd, body, advance, Kind::Replace);
        },
        [](CSyncMLAgent_Recipient& base, CSyncMLEmt* element, CSyncMLEmtSyncBody* body, bool advance) {
            if (element == nullptr || body == nullptr) return 0;
            auto& a = static_cast<CGenericDS_SyncML_Agent&>(base);
            ModeSession& modes = Modes(a);
            auto* del = static_cast<CSyncMLEmtChange*>(element);
            const int cmdID = CmdIDOf(del->m_pCmdID.get());
            for (int i = 0; i < del->GetItemCount(); ++i) {
                CSyncMLEmtItem* item = del->GetItem(i);
                if (item == nullptr) return 0;
                const CxString uid = LocURIOf(item->m_pSource.get());
                // Delete's code from the mode is answered as it is, zero included. It is never
                // checked the way Add's and Replace's codes are.
                int code = modes.StatusOf("Delete", false);
                if (a.m_bApplyChanges && a.m_pCurDB != nullptr) {
                    code = modes.Delete(*a.m_pCurDB, uid);
                    // Progress counts every applied Delete item, whatever code the mode gave.
                    a._IncreaseProgress();
                }
                a._AddStatus(body, advance, cmdID, "Delete", nullptr, NonEmpty(uid), code);
            }
            return 1;
        },
    };
    return kGeneric;
}

}  // namespace syncml::profiles
