// The simulated phone (tools/phone_sim) offered over OBEX: an ObexEndpoint
// whose CONNECT begins a PC-opened session, whose PUTs go to the phone (a
// notification package makes it open its own session, as an alerted phone
// does) and whose GETs take the phone's next message. Its datastores hold
// the items of a data folder's files, or a few sample items. The phone's
// faults (a dropped link, silence) become the same on the OBEX link.
#pragma once

#include <filesystem>
#include <string>

#include "core/obex/obex_server.h"
#include "phone_sim.h"
#include "san_push.h"

namespace syncml::host {

// The phone's datastore address for each of the tool's datastores ("./contacts", ...).
std::string SimulatedPhoneUri(const std::string& datastore);

class ObexPhone : public ObexEndpoint {
public:
    explicit ObexPhone(sim::PhoneConfig config = {});

    // Fills every datastore from DIR/<datastore>/ (as the PC folder is laid
    // out); with an empty or missing folder, a few sample contacts and events.
    // false with `error` when a folder cannot be read.
    bool LoadItems(const std::filesystem::path& dir, std::string& error);

    sim::SimulatedPhone& Phone() { return phone_; }
    const sim::SanPushPhone& Push() const { return push_; }

    void Connected() override;
    Answer Deliver(std::string_view type, std::string_view body) override;
    Answer Fetch(std::string_view type, std::string& body) override;

private:
    // How a failed transfer shows on the link: cut, silent, or an OBEX error.
    Answer Failure();

    sim::SimulatedPhone phone_;
    sim::SanPushPhone push_;
};

}  // namespace syncml::host
