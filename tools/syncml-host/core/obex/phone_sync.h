// `syncml-host sync`: sessions that the PC opens with a real phone over OBEX
// (USB cable, Bluetooth, a modem port, or TCP), one per datastore, with the
// chosen profile and the same folder handling as `demo`. The phone's device
// information is kept as it was received, in DIR/.syncml-host/devinf/.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/simulator/demo.h"
#include "core/session/device_info.h"
#include "core/obex/obex_address.h"
#include "core/session/pc_profiles.h"

namespace syncml::host {

struct PhoneDatastore {
    std::string name;      // the tool's datastore ("contacts", ...)
    std::string phoneUri;  // the phone's datastore address ("./contacts" unless given)
};

struct PhoneSyncOptions {
    ObexAddress address;
    const PcProfile* profile = nullptr;
    std::filesystem::path data;
    std::vector<PhoneDatastore> datastores;
    bool san = false;  // push a notification first (the DS server agent)
    bool xml = false;  // XML text on the wire instead of WBXML
    std::chrono::milliseconds timeout{30000};
    std::chrono::milliseconds deadline{0};  // of each session's OBEX connection as a whole (zero: none)
    std::string phoneId;     // the phone's address in the PC's messages; empty: its DevID from an earlier session
    std::string pcId = "PC Suite";
};

struct PhoneSyncResult {
    std::filesystem::path data;
    std::string phone;  // the address as written back
    std::string profile;
    std::vector<DemoDatastoreResult> datastores;
    DeviceInfo device;  // merged over this run's sessions, else what was kept
    bool deviceKnown = false;
    bool Ok() const;
};

// Parses "NAME[=PHONE_URI]" (NAME one of the tool's datastores). false with `error`.
bool ParsePhoneDatastore(const std::string& text, PhoneDatastore& datastore, std::string& error);

// Runs the sessions. false with `error` when the folder cannot be used; a
// failed session is reported in its datastore's result, the store and the
// folder stay as the last good session left them.
bool RunPhoneSync(const PhoneSyncOptions& options, const DemoObserver& observer, PhoneSyncResult& result,
                  std::string& error);

// The device information kept for a data folder (merged over its datastores). false when none is kept.
bool KeptDeviceInfo(const std::filesystem::path& data, DeviceInfo& info);

}  // namespace syncml::host
