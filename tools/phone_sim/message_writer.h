// Builds the XML text of the phone's messages, one command fragment at a time.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace syncml::sim {

// Meta information entries, written as <Name xmlns="syncml:metinf">value</Name> in order.
// A value that starts with '<' is written unescaped (the Anchor entry holds Last and Next).
using MetaEntries = std::vector<std::pair<std::string, std::string>>;

struct HeaderFields {
    int version = 11;            // 10, 11 or 12
    std::string sessionId;
    int msgId = 1;
    std::string targetUri;       // the PC
    std::string sourceUri;       // the phone
    std::string sourceName;      // optional LocName of the phone
    std::string credential;      // Base64 credential (Basic or MD5 digest); empty: no Cred
    std::string credentialType = "syncml:auth-basic";
    int maxMsgSize = 0;          // > 0: announced in the header Meta
    int maxObjSize = 0;          // > 0: announced in the header Meta
};

struct StatusFields {
    int cmdId = 0;
    int msgRef = 0;
    int cmdRef = 0;
    std::string cmd;
    std::string targetRef;
    std::string sourceRef;
    int code = 200;
};

// One Add, Replace or Delete inside the phone's Sync. Delete carries no data.
struct ChangeFields {
    std::string command;         // "Add", "Replace", "Delete"
    int cmdId = 0;
    std::string contentType;
    std::string uid;             // the phone's local uid, sent as the item's Source
    std::string data;            // this piece of the item's data
    long long totalSize = -1;    // >= 0: "Size" meta (the first chunk of a large object)
    bool moreData = false;
    bool base64 = false;         // the data goes as base64 text with a "Format" b64 meta (each
                                 // chunk encoded on its own)
};

// How the phone spells the XML of its messages. Canonical is the PC's own spelling. Loose is
// what many clients write, and a reader must take it the same: the declaration and DOCTYPE
// and the root's namespace quoted with ', meta entries without their namespace, every element
// on an indented line of its own, a comment, "<Final />" and "<MoreData />", and "]]>" in
// item data split as "]]>]<![CDATA[]>".
enum class Spelling { Canonical, Loose };

// The text of a message written by DocumentXml, spelled as asked.
std::string Respell(const std::string& xml, Spelling spelling);

std::string MetaXml(const MetaEntries& entries);
std::string AnchorValue(std::string_view last, std::string_view next);
// Data wrapped in CDATA sections ("]]>" inside the data is split over two sections).
std::string CDataXml(std::string_view data);

std::string HeaderXml(const HeaderFields& h);
std::string StatusXml(const StatusFields& s);
// A sync Alert (or any alert with an item): Target/Source datastores and an optional Meta.
std::string AlertXml(int cmdId, int code, std::string_view targetDb, std::string_view sourceDb, const MetaEntries& meta);
std::string ChangeXml(const ChangeFields& c);
std::string SyncXml(int cmdId, std::string_view targetDb, std::string_view sourceDb, const MetaEntries& meta,
                    int numberOfChanges, const std::string& commands);
std::string MapXml(int cmdId, std::string_view targetDb, std::string_view sourceDb,
                   const std::vector<std::pair<std::string, std::string>>& pcToPhone);
// Put of the phone's device information (devinfXml is a DevInf document).
std::string PutDevInfXml(int cmdId, int version, std::string_view devinfType, std::string_view devinfXml);
std::string GetDevInfXml(int cmdId, int version, std::string_view devinfType);
std::string ResultsDevInfXml(int cmdId, int msgRef, int cmdRef, int version, std::string_view devinfType,
                             std::string_view devinfXml);
// The whole message: declaration, root with the version's namespace, header, body, Final.
std::string DocumentXml(int version, const std::string& header, const std::string& body, bool final);

// One datastore named in the phone's device information.
struct DevInfDatastore {
    std::string uri;
    std::string contentType;
    std::string contentVersion;
};

// The device information document of a phone with one datastore.
std::string DeviceInfoXml(int version, std::string_view deviceId, std::string_view datastore,
                          std::string_view contentType, std::string_view contentVersion, int maxGuidSize,
                          std::string_view manufacturer = "Syncml Sim", std::string_view model = "PhoneSim");
// ... and with several, in order.
std::string DeviceInfoXml(int version, std::string_view deviceId, const std::vector<DevInfDatastore>& datastores,
                          int maxGuidSize, std::string_view manufacturer, std::string_view model);

}  // namespace syncml::sim
