// The phone's first message: the engine's reader of an initialisation package
// as a phone that opens the session sends it (the PC names its own anchors).
#include "engine/initial_package.h"

int CSyncMLAgent_Recipient::ParseInitialMsg(unsigned char* buf, int len, CSyncMLEmtSyncML& reply) {
    return syncml::engine::Initial::ReadPackage(*this, buf, len, reply, syncml::engine::kPhoneOpened);
}
