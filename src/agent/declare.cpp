// The document declaration of the base agent: SyncML 1.1.
#include "agent/protocol_values.h"
#include "syncml/agent.h"
#include "syncml/elements.h"

void CSyncMLAgent::DeclareSyncML(CSyncMLEmtSyncML& doc) {
    doc.AddDeclaration(syncml::agent::kXmlDeclaration);
    doc.AddDeclaration(syncml::agent::kDocType11);
    doc.SetNamespace(syncml::agent::kNamespace11);
}
