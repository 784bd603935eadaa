// The message body SyncBody: the commands of one message and the Final flag.
#include "syncml/emt_document.h"

#include "model/lists.h"
#include "model/scanner.h"
#include "model/text.h"

using syncml::model::AppendTyped;
using syncml::model::ChildElement;
using syncml::model::ChildScanner;
using syncml::model::ScanMode;
using syncml::model::Require;

namespace {

// The alert code that asks for the next message of a package.
constexpr int kNextMessageAlert = 222;

}  // namespace

CSyncMLEmtSyncBody::~CSyncMLEmtSyncBody() = default;

// Each Add goes into the list of its kind and, through AppendTyped, into m_lstCmd, which keeps
// commands of all kinds in the order they were added; _EmitContent writes them in that order.
CSyncMLEmtAlert* CSyncMLEmtSyncBody::AddAlert() { return AppendTyped(m_lstCmd, m_lstAlert); }
CSyncMLEmtStatus* CSyncMLEmtSyncBody::AddStatus() { return AppendTyped(m_lstCmd, m_lstStatus); }
CSyncMLEmtGet* CSyncMLEmtSyncBody::AddGet() { return AppendTyped(m_lstCmd, m_lstGet); }
CSyncMLEmtResults* CSyncMLEmtSyncBody::AddResults() { return AppendTyped(m_lstCmd, m_lstResults); }
CSyncMLEmtSync* CSyncMLEmtSyncBody::AddSync() { return AppendTyped(m_lstCmd, m_lstSync); }
CSyncMLEmtMap* CSyncMLEmtSyncBody::AddMap() { return AppendTyped(m_lstCmd, m_lstMap); }
CSyncMLEmtPut* CSyncMLEmtSyncBody::AddPut() { return AppendTyped(m_lstCmd, m_lstPut); }

// The index counts commands of every kind together, as m_lstCmd holds them.
CSyncMLEmt* CSyncMLEmtSyncBody::GetCmd(int i) const { return syncml::model::At(m_lstCmd, i); }

void CSyncMLEmtSyncBody::Clear() {
    m_lstAlert.clear();
    m_lstStatus.clear();
    m_lstGet.clear();
    m_lstResults.clear();
    m_lstSync.clear();
    m_lstMap.clear();
    m_lstPut.clear();
    m_lstCmd.clear();
}

// Final follows all commands and is written as an empty element pair; with m_bFinal false nothing
// is written for it.
void CSyncMLEmtSyncBody::_EmitContent(SSyncMLXMLSink& sink) {
    for (const auto& command : m_lstCmd) _EmitChild(sink, command.get());
    if (m_bFinal) sink.Put("<Final></Final>");
}

// Clear runs first, so commands from an earlier parse of this body do not remain. Unknown tags are
// skipped, and a Final anywhere among the children sets the flag.
void CSyncMLEmtSyncBody::_ParseContent(std::string_view content) {
    Clear();
    ChildScanner scanner(content, ScanMode::kTolerant);
    ChildElement child;
    while (scanner.Next(child)) {
        if (child.tag == "Final") {
            m_bFinal = true;
        } else if (child.tag == "Alert") {
            CSyncMLEmtAlert& alert = Require(AddAlert());
            _ParseChild(alert, child.content);
            // The code is read from the Alert's Data with its exact length n: Data "222" sets
            // m_bNextMsgAlert, while "224" leaves it as it was. The flag is only set here, never
            // cleared.
            int n = 0;
            const char* code = alert.m_pData ? alert.m_pData->GetValue(n) : nullptr;
            if (code && syncml::model::ParseInt({code, static_cast<std::size_t>(n)}) == kNextMessageAlert) {
                m_bNextMsgAlert = true;
            }
        } else if (child.tag == "Status") {
            _ParseChild(Require(AddStatus()), child.content);
        } else if (child.tag == "Get") {
            _ParseChild(Require(AddGet()), child.content);
        } else if (child.tag == "Results") {
            _ParseChild(Require(AddResults()), child.content);
        } else if (child.tag == "Sync") {
            _ParseChild(Require(AddSync()), child.content);
        } else if (child.tag == "Map") {
            _ParseChild(Require(AddMap()), child.content);
        } else if (child.tag == "Put") {
            _ParseChild(Require(AddPut()), child.content);
        }
    }
}
