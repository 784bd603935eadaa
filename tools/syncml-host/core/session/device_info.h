// The phone's device information as it sent it in its first package (a Put,
// or Results for the PC's Get, of a DevInf document): make, model, versions
// and its datastores with the formats each takes and gives. Read with bounds
// from a message the tool did not write.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace syncml::host {

struct DeviceFormat {
    std::string type;     // CTType, e.g. "text/x-vcard"
    std::string version;  // VerCT, e.g. "2.1"
};

struct DeviceDatastore {
    std::string uri;          // SourceRef
    std::string displayName;
    DeviceFormat rxPref, txPref;
    std::vector<DeviceFormat> rx, tx;
};

struct DeviceInfo {
    std::string verDtd, manufacturer, model, deviceId, deviceType, softwareVersion, hardwareVersion, firmwareVersion;
    std::vector<DeviceDatastore> datastores;
    std::string document;  // the DevInf document's text as received
};

// Limits on what is taken from one document.
inline constexpr std::size_t kMaxDeviceDatastores = 32;
inline constexpr std::size_t kMaxDeviceFormats = 16;
inline constexpr std::size_t kMaxDeviceField = 256;

// Reads the DevInf document of a message (its XML text): inline in the Data
// of a Put or Results, or WBXML within it. false when the message has none.
bool ReadDeviceInfo(std::string_view messageXml, DeviceInfo& info);
// Reads a DevInf document itself ("<DevInf ...>...</DevInf>"). false when it has no DevInf element.
bool ParseDevInf(std::string_view document, DeviceInfo& info);
// Adds the datastores of `more` that `into` does not list yet (same device).
void MergeDeviceInfo(DeviceInfo& into, const DeviceInfo& more);

}  // namespace syncml::host
