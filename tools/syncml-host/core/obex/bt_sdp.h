// The RFCOMM channel of a phone's SyncML service, looked up in its Bluetooth
// service records (SDP), for a bt: address written without a channel.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace syncml::host {

// `address` in the written order (AA of AA:BB:...). Searches the SyncML
// client service, then the SyncML server service. false with `error` when
// there is no adapter, the phone does not answer, or it has no such service.
bool FindSyncMLChannel(const std::array<std::uint8_t, 6>& address, int& channel, std::string& error);

}  // namespace syncml::host
