// The simulated phone behind the OBEX server.
#include "core/obex/obex_phone.h"

#include <vector>

#include "core/folders/folder_scan.h"

namespace syncml::host {
namespace {

// One of the phone's datastores: the tool's datastore name, with the content type and version the
// phone announces for it.
struct PhoneStore {
    const char* datastore;
    const char* contentType;
    const char* version;
};
// This table drives both the datastores made in the constructor and the folders read by LoadItems,
// in the same order.
constexpr PhoneStore kStores[] = {
    {"contacts", "text/x-vcard", "2.1"},     {"calendar", "text/x-vcalendar", "1.0"},
    {"tasks", "text/x-vcalendar", "1.0"},    {"notes", "text/plain", "1.0"},
    {"bookmarks", "text/x-vbookmark", "1.0"}, {"sms", "text/x-vMessage", "1.1"},
    {"mms", "application/vnd.wap.mms-message", "1.2"},
};

// A vCard 2.1 with CRLF line ends; FN puts the given name first, N the family name first.
std::string Card(const std::string& family, const std::string& given, const std::string& tel) {
    return "BEGIN:VCARD\r\nVERSION:2.1\r\nN:" + family + ";" + given + "\r\nFN:" + given + " " + family +
           "\r\nTEL;CELL:" + tel + "\r\nEND:VCARD\r\n";
}

}  // namespace

// A datastore name prefixed with "./", so "contacts" gives "./contacts".
std::string SimulatedPhoneUri(const std::string& datastore) {
    return "./" + datastore;
}

ObexPhone::ObexPhone(sim::PhoneConfig config) : phone_(std::move(config)), push_(phone_) {
    for (const PhoneStore& s : kStores) phone_.AddDatastore(SimulatedPhoneUri(s.datastore), s.contentType, s.version);
}

bool ObexPhone::LoadItems(const std::filesystem::path& dir, std::string& error) {
    int loaded = 0;
    for (const PhoneStore& s : kStores) {
        FolderScan scan;
        // With an empty `dir` no folder is read and `scan` stays empty, so only the sample items
        // can fill the phone.
        if (!dir.empty() && !ScanFolder(DatastoreFolder(dir, *FindDatastore(s.datastore)), *FindDatastore(s.datastore),
                                        scan, error))
            return false;
        sim::Datastore& store = *phone_.FindDatastore(SimulatedPhoneUri(s.datastore));
        for (const ScannedFile& f : scan.files) {
            store.Add(f.content);
            ++loaded;
        }
    }
    // Sample items go in only when no file was found in any datastore; one file anywhere replaces
    // all of them.
    if (loaded == 0) {
        // "./contacts" is what SimulatedPhoneUri gives for "contacts"; "./calendar" likewise.
        sim::Datastore& contacts = *phone_.FindDatastore("./contacts");
        contacts.Add(Card("Moreau", "Lucie", "+33 6 12 34 56 78"));
        contacts.Add(Card("Okafor", "Chidi", "+234 803 555 0199"));
        phone_.FindDatastore("./calendar")
            ->Add("BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY:Dentist\r\nDTSTART:20270112T083000Z\r\n"
                  "DTEND:20270112T090000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    }
    return true;
}

void ObexPhone::Connected() {
    // The PC connected: it alerts the phone (Alert 206), or pushes a notification first.
    phone_.BeginPcSession();
}

ObexEndpoint::Answer ObexPhone::Failure() {
    const sim::PhoneFaults& faults = phone_.Faults();
    const sim::SessionLog& log = phone_.Log();
    // A zero limit turns a fault off; the drop is checked first, so with dropAtTransfer 3 and 3
    // transfers logged the link is cut even if silence would also apply.
    if (faults.dropAtTransfer > 0 && log.transfers >= faults.dropAtTransfer) return Answer::Drop;
    if (faults.silentFromReceive > 0 && log.receives >= faults.silentFromReceive) return Answer::Silent;
    return Answer::Refuse;
}

ObexEndpoint::Answer ObexPhone::Deliver(std::string_view type, std::string_view body) {
    std::string bytes(body);
    const std::string contentType(type);
    // The body is copied because Send takes a writable buffer; a result of 0 is a failed transfer.
    if (sim::SanPushPhone::Send(&push_, reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                                contentType.c_str()) == 0)
        return Failure();
    return Answer::Ok;
}

ObexEndpoint::Answer ObexPhone::Fetch(std::string_view type, std::string& body) {
    // The phone's messages stay within its own MaxMsgSize; room for four times that.
    std::vector<unsigned char> buf(static_cast<std::size_t>(phone_.Config().maxMsgSize) * 4 + 4096);
    // Goes in as the buffer's capacity and comes back as the message length Receive wrote.
    int len = static_cast<int>(buf.size());
    const std::string contentType(type);
    if (sim::SimulatedPhone::Receive(&phone_, buf.data(), &len, contentType.c_str()) == 0) return Failure();
    body.assign(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(len));
    return Answer::Ok;
}

}  // namespace syncml::host
