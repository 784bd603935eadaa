// SDP look-up of the SyncML service through BlueZ.
#include "core/obex/bt_sdp.h"

#include <bluetooth/bluetooth.h>
#include <bluetooth/sdp.h>
#include <bluetooth/sdp_lib.h>

#include <cerrno>
#include <cstring>

namespace syncml::host {
namespace {

// The 128-bit service classes of SyncML over OBEX: the client (a phone that
// is synchronised) and the server.
constexpr std::uint8_t kSyncMLClient[16] = {0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x10, 0x00,
                                            0x80, 0x00, 0x00, 0x02, 0xEE, 0x00, 0x00, 0x02};
constexpr std::uint8_t kSyncMLServer[16] = {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x10, 0x00,
                                            0x80, 0x00, 0x00, 0x02, 0xEE, 0x00, 0x00, 0x02};

// The RFCOMM channel of the first record of the service class, or 0.
int ChannelOf(sdp_session_t* session, const std::uint8_t (&service)[16]) {
    // The search is for one service class UUID, and the attribute range 0x0000ffff asks for every
    // attribute of each matching record, so the protocol descriptor list comes back with it.
    uuid_t uuid;
    sdp_uuid128_create(&uuid, service);
    sdp_list_t* search = sdp_list_append(nullptr, &uuid);
    std::uint32_t range = 0x0000ffff;
    sdp_list_t* attributes = sdp_list_append(nullptr, &range);
    sdp_list_t* records = nullptr;
    int channel = 0;
    if (sdp_service_search_attr_req(session, search, SDP_ATTR_REQ_RANGE, attributes, &records) == 0) {
        // The loop stops at the first record that yields a channel, so later records of the same
        // class are never looked at.
        for (sdp_list_t* r = records; r != nullptr && channel == 0; r = r->next) {
            auto* record = static_cast<sdp_record_t*>(r->data);
            sdp_list_t* protocols = nullptr;
            if (sdp_get_access_protos(record, &protocols) == 0) {
                const int port = sdp_get_proto_port(protocols, RFCOMM_UUID);
                // Only 1 to 30 are taken as a channel, the same range ParseObexAddress accepts
                // after bt:, and any other port leaves channel at 0 so the next record is tried.
                if (port > 0 && port <= 30) channel = port;
                // sdp_get_access_protos returns a list of protocol sequence lists, so each inner
                // list is freed before the outer one.
                for (sdp_list_t* p = protocols; p != nullptr; p = p->next)
                    sdp_list_free(static_cast<sdp_list_t*>(p->data), nullptr);
                sdp_list_free(protocols, nullptr);
            }
        }
        // The records are released with sdp_record_free whether or not one of them gave a channel.
        sdp_list_free(records, reinterpret_cast<sdp_free_func_t>(sdp_record_free));
    }
    sdp_list_free(attributes, nullptr);
    sdp_list_free(search, nullptr);
    return channel;
}

}  // namespace

bool FindSyncMLChannel(const std::array<std::uint8_t, 6>& address, int& channel, std::string& error) {
    bdaddr_t any{};
    bdaddr_t target{};
    // BlueZ's bdaddr_t holds the bytes in reverse order, so the written address AA:BB:CC:DD:EE:FF
    // is stored with FF first and AA last.
    for (int i = 0; i < 6; ++i) target.b[i] = address[5 - i];  // BlueZ keeps the bytes in reverse
    // The zeroed local address lets BlueZ choose the adapter; SDP_RETRY_IF_BUSY retries the
    // connection while the target is busy.
    sdp_session_t* session = sdp_connect(&any, &target, SDP_RETRY_IF_BUSY);
    if (session == nullptr) {
        error = "cannot read the phone's Bluetooth services (" + std::string(std::strerror(errno)) +
                "): is there a Bluetooth adapter, is the phone paired, switched on and in reach?";
        return false;
    }
    channel = ChannelOf(session, kSyncMLClient);
    // The server class is searched only when no client record gave a channel.
    if (channel == 0) channel = ChannelOf(session, kSyncMLServer);
    // The session is closed before the result is judged, so neither outcome leaves an SDP session
    // open.
    sdp_close(session);
    if (channel == 0) {
        error = "the phone offers no SyncML service over Bluetooth; give the channel yourself (bt:ADDRESS:CHANNEL)";
        return false;
    }
    return true;
}

}  // namespace syncml::host
