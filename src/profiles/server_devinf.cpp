// The PC's device information as a DS server and the formats it offers.
#include "profiles/server_devinf.h"

namespace syncml::profiles {
namespace {

// Pairs an older content type and its version with the current type of the same content:
// UseCurrentFormat maps older to current, ServerDevInf maps current back to older.
struct FormatPair {
    const char* older;
    const char* olderVersion;
    const char* current;
    const char* currentVersion;
};
// Types are compared whole against these entries; a type found in neither column gets no mapping
// and no alternative.
constexpr FormatPair kFormats[] = {
    {"text/x-vcard", "2.1", "text/vcard", "3.0"},
    {"text/x-vcalendar", "1.0", "text/calendar", "2.0"},
};

}  // namespace

// Reserves the input's size as a lower bound and copies each character, swapping the five specials
// for entities: "a&b" becomes "a&amp;b".
std::string XmlEscaped(const CxString& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

// Only a type equal to an older entry changes, and its version is overwritten whatever it was:
// "text/x-vcard" with any version becomes "text/vcard" with "3.0".
void UseCurrentFormat(CxString& type, CxString& version) {
    for (const FormatPair& f : kFormats) {
        if (type == f.older) {
            type = f.current;
            version = f.currentVersion;
        }
    }
}

std::string ServerDevInf(bool v12, const CxString& devID, const std::vector<DevInfDatastore>& stores) {
    std::string devInf = "<DevInf xmlns=\"syncml:devinf\"><VerDTD>";
    devInf += v12 ? "1.2" : "1.1";
    devInf += "</VerDTD><Man>SyncML</Man><Mod>syncml-host</Mod><DevID>";
    // An empty devID falls back to the model name, so DevID is never empty.
    devInf += XmlEscaped(devID.empty() ? CxString("syncml-host") : devID);
    devInf += "</DevID><DevTyp>server</DevTyp><UTC></UTC><SupportLargeObjs></SupportLargeObjs>"
              "<SupportNumberOfChanges></SupportNumberOfChanges>";
    for (const DevInfDatastore& store : stores) {
        const std::string type =
            "<CTType>" + XmlEscaped(store.type) + "</CTType><VerCT>" + XmlEscaped(store.version) + "</VerCT>";
        std::string older;  // also taken: the older format of the same content
        // Looks the store's type up among the current entries: "text/calendar" yields older
        // text/x-vcalendar 1.0, while a store already in an older type leaves older empty and gets
        // only its Rx-Pref and Tx-Pref.
        for (const FormatPair& f : kFormats) {
            if (store.type == f.current) older = std::string("<CTType>") + f.older + "</CTType><VerCT>" + f.olderVersion + "</VerCT>";
        }
        devInf += "<DataStore><SourceRef>" + XmlEscaped(store.sourceRef) + "</SourceRef><Rx-Pref>" + type + "</Rx-Pref>";
        if (!older.empty()) devInf += "<Rx>" + older + "</Rx>";
        devInf += "<Tx-Pref>" + type + "</Tx-Pref>";
        if (!older.empty()) devInf += "<Tx>" + older + "</Tx>";
        // Each datastore advertises sync types 1 through 7.
        devInf += "<SyncCap><SyncType>1</SyncType><SyncType>2</SyncType><SyncType>3</SyncType>"
                  "<SyncType>4</SyncType><SyncType>5</SyncType><SyncType>6</SyncType><SyncType>7</SyncType>"
                  "</SyncCap></DataStore>";
    }
    devInf += "</DevInf>";
    return devInf;
}

}  // namespace syncml::profiles
