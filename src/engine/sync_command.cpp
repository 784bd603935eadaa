// The phone's Sync command: its Status, the object size and number of changes
// it announces, then each Add, Replace and Delete inside it handed to the
// handler of the agent's profile.
#include "engine/cycle.h"
#include "model/element_text.h"

namespace syncml::engine {

using model::CmdIDOf;
using model::LeafText;
using model::LocURIOf;
using model::NonEmpty;
using model::ToInt;

const ChangeHandlers& Cycle::RecipientChanges() {
    static constexpr ChangeHandlers kRecipient{
        [](Agent& a, CSyncMLEmt* cmd, CSyncMLEmtSyncBody* body, bool advance) {
            return a._ParseAddEmt(cmd, body, advance);
        },
        [](Agent& a, CSyncMLEmt* cmd, CSyncMLEmtSyncBody* body, bool advance) {
            return a._ParseReplaceEmt(cmd, body, advance);
        },
        [](Agent& a, CSyncMLEmt* cmd, CSyncMLEmtSyncBody* body, bool advance) {
            return a._ParseDelEmt(cmd, body, advance);
        },
    };
    return kRecipient;
}

int Cycle::TakeSync(Agent& a, CSyncMLEmt* element, CSyncMLEmtSyncBody* body, bool advance,
                    const ChangeHandlers& changes) {
    if (element == nullptr || body == nullptr) return 0;
    auto* sync = static_cast<CSyncMLEmtSync*>(element);
    const CxString target = LocURIOf(sync->m_pTarget.get());
    const CxString source = LocURIOf(sync->m_pSource.get());
    a._AddStatus(body, advance, CmdIDOf(sync->m_pCmdID.get()), "Sync", NonEmpty(target), NonEmpty(source), 200);

    const CxString announced = LeafText(sync->m_pNumberOfChanges.get());
    const int count = announced.empty() ? -1 : ToInt(announced.c_str());

    const char* maxObj = sync->m_pMeta ? sync->m_pMeta->GetMaxObjSize() : nullptr;
    // A limit below one byte would cut large objects into empty chunks for
    // ever; such an announcement is ignored.
    if (maxObj != nullptr && *maxObj != 0 && !a.m_bUserMaxObjSize && ToInt(maxObj) > 0) {
        a.m_nMaxObjSize = ToInt(maxObj);
        if (a.m_nMaxObjSize > a.m_nMaxMsgSize) a.m_nMaxObjSize = (a.m_nMaxMsgSize / 3) * 2;
    }
    if (a.m_nMaxObjSize == -1 && a.m_nMaxMsgSize > 0) a.m_nMaxObjSize = (a.m_nMaxMsgSize / 3) * 2;
    a._SetReadProgress(count >= 0 ? count : 1000);

    for (int i = 0; i < sync->GetCmdCount(); ++i) {
        CSyncMLEmt* cmd = sync->GetCmd(i);
        if (cmd == nullptr || cmd->m_pTag == nullptr) continue;
        const CxString tag = cmd->m_pTag;
        if (tag == "Add") {
            changes.add(a, cmd, body, advance);
        } else if (tag == "Delete") {
            changes.del(a, cmd, body, advance);
        } else if (tag == "Replace") {
            changes.replace(a, cmd, body, advance);
        }
    }
    return 1;
}

}  // namespace syncml::engine
