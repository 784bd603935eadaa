// Fuzz target: a whole session with several datastores (contacts and notes,
// each with a datastore agent on a thread of its own, as a host runs them) in
// which every message of the client comes from the input, split at "\n%%\n".
// The first byte's bit 0 gives the PC pending items, bit 1 the client's Last
// anchor "7" (a two-way sync). The session must never crash, hang or
// deadlock, and it ends at the first receive that fails.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "syncml/ds_session.h"

#include "../scripted_phone.h"

namespace {

using Agent = syncml::fuzz::FuzzAgent<CDS_Datastore_Agent>;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    syncml::fuzz::UseFreshFuzzHome();
    const uint8_t config = data[0];
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    syncml::test::FakeHost client;
    client.keepRecords = false;
    constexpr std::string_view kSeparator = "\n%%\n";
    for (std::size_t from = 0;;) {
        const std::size_t at = input.find(kSeparator, from);
        client.incoming.emplace_back(input.substr(from, at == std::string_view::npos ? at : at - from));
        if (at == std::string_view::npos) break;
        from = at + kSeparator.size();
    }
    const int messages = static_cast<int>(client.incoming.size());

    CDS_Session_Server server;
    SSyncMLCallBack cb = client.CallBack();
    server.SetCallBack(&cb);
    server.SetXMLCodec();
    if (!server.Begin()) return 0;

    const syncml::fuzz::Limits limits{true, false, false, (config & 2) ? '7' : '\0'};
    const int count = server.GetDatastoreCount();
    std::thread contacts, notes;
    for (int i = 0; i < count; ++i) {
        const std::string uri = server.GetDatastoreURI(i);
        if (uri == "contacts" && !contacts.joinable()) {
            contacts = std::thread([&server, i, limits, config] {
                Agent agent(limits);
                if (config & 1) agent.m_dbPB.AddItem(CxString("BEGIN:VCARD\r\nN:PC\r\nEND:VCARD\r\n"));
                server.Attach(i, agent);
                agent.SyncWritePB();
                server.Detach(i);
            });
        } else if (uri == "notes" && !notes.joinable()) {
            notes = std::thread([&server, i, limits, config] {
                Agent agent(limits);
                if (config & 1) agent.m_dbNote.AddItem(CxString(std::string(300, 'n')));
                server.Attach(i, agent);
                agent.SyncWriteNote();
                server.Detach(i);
            });
        } else {
            server.Detach(i);
        }
    }
    server.Run();
    if (contacts.joinable()) contacts.join();
    if (notes.joinable()) notes.join();
    if (client.receives > messages + 1) __builtin_trap();
    return 0;
}
