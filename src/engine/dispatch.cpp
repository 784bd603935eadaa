// The dispatch table: which handler answers which command of the peer, and how
// the probe copy of a server-phase reply answers it again without effect.
#include <string_view>

#include "engine/cycle.h"
#include "engine/incoming_object.h"

namespace syncml::engine {

namespace {

struct Row {
    std::string_view tag;
    Command command;
};
constexpr Row kRows[] = {
    {"Status", kStatus}, {"Alert", kAlert}, {"Get", kGet},  {"Put", kPut},
    {"Results", kResults}, {"Sync", kSync}, {"Map", kMap},
};

// The command named by a tag; 0 for one no handler takes.
unsigned CommandOf(const char* tag) {
    for (const Row& row : kRows) {
        if (row.tag == tag) return row.command;
    }
    return 0;
}

}  // namespace

int Cycle::Dispatch(Agent& a, CSyncMLEmtSyncBody& body, CSyncMLEmtSyncBody* out, CSyncMLEmtSyncBody* probe,
                    CommandTable table, const ChangeHandlers* changes) {
    auto takeSync = [&a, changes](CSyncMLEmt* cmd, CSyncMLEmtSyncBody* into, bool advance) {
        return changes != nullptr ? TakeSync(a, cmd, into, advance, *changes) : a._ParseSyncEmt(cmd, into, advance);
    };
    // The probe answers each command again without effect, numbered as the
    // reply numbers it (the command numbers are put back afterwards): a reply
    // of many Statuses would otherwise measure smaller than it is.
    auto mirror = [&a, probe](int before, auto&& answer) {
        if (probe == nullptr) return;
        const int after = a.m_nCmdID;
        a.m_nCmdID = before;
        answer(probe);
        a.m_nCmdID = after;
    };
    // A chunked item of the phone cannot go on past the end of its package.
    IncomingObject& incoming = Incoming::Of(a);
    incoming.PackageEnds(body.m_bFinal);
    for (int i = 0; i < body.GetCmdCount(); ++i) {
        CSyncMLEmt* cmd = body.GetCmd(i);
        if (cmd == nullptr || cmd->m_pTag == nullptr) continue;
        const unsigned command = CommandOf(cmd->m_pTag) & table.taken;
        const int before = a.m_nCmdID;
        int ok = 1;
        switch (command) {
            case kStatus:
                ok = a._ParseStatusEmt(cmd);
                break;
            case kAlert:
                ok = a._ParseAlertEmt(cmd, out, true);
                if (ok) mirror(before, [&](CSyncMLEmtSyncBody* p) { a._ParseAlertEmt(cmd, p, true); });
                break;
            case kGet:
                ok = a._ParseGetEmt(cmd, out, true);
                if (ok) mirror(before, [&](CSyncMLEmtSyncBody* p) { a._ParseGetEmt(cmd, p, true); });
                break;
            case kPut:
                ok = a._ParsePutEmt(cmd, out, true);
                break;
            case kResults:
                ok = a._ParseResultsEmt(cmd, out, true);
                if (ok) mirror(before, [&](CSyncMLEmtSyncBody* p) { a._ParseResultsEmt(cmd, p, true); });
                break;
            case kSync:
                ok = takeSync(cmd, out, true);
                if (ok) {
                    mirror(before, [&](CSyncMLEmtSyncBody* p) {
                        // The phone's changes are answered again, not applied.
                        a.m_bApplyChanges = false;
                        takeSync(cmd, p, true);
                        a.m_bApplyChanges = true;
                    });
                }
                break;
            case kMap:
                ok = a._ParseMapEmt(cmd, out, false, true);
                if (ok) mirror(before, [&](CSyncMLEmtSyncBody* p) { a._ParseMapEmt(cmd, p, true, true); });
                break;
            default:
                ok = table.unknownFails ? 0 : 1;
        }
        if (!ok) return 0;
    }
    if (body.m_bFinal) incoming.Abandon();
    return 1;
}

}  // namespace syncml::engine
