// `sync --info`: asks a phone for its device information and nothing else.
// One message with a Get of the phone's DevInf document (and no sync Alert),
// the phone's answer read for its Results; no store, index or folder is
// touched, and the phone has no session to change anything in.
#pragma once

#include <chrono>
#include <string>

#include "core/obex/obex_address.h"
#include "core/session/device_info.h"

namespace syncml::host {

struct DeviceQuery {
    ObexAddress address;
    int version = 11;   // SyncML 1.1 or 1.2 (12): the DevInf document asked for
    bool xml = false;   // XML text on the wire instead of WBXML
    std::chrono::milliseconds timeout{30000};
    std::string phoneId = "phone";  // the phone's address in the message
    std::string pcId = "PC Suite";
};

// The message the PC sends (XML text).
std::string DeviceQueryMessage(const DeviceQuery& query);

// Connects, sends the query, reads the answer. false with `error` when the
// link fails or the answer carries no device information.
bool QueryDeviceInfo(const DeviceQuery& query, DeviceInfo& info, std::string& error);

}  // namespace syncml::host
