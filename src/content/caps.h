// What a peer's datastore takes and sends: the formats of its Rx/Tx and
// Rx-Pref/Tx-Pref and, per format, the properties it keeps (its CTCap), read
// from device information of either shape (the flat CTCap of DevInf 1.1 and
// the per-datastore Property/PropParam CTCap of DevInf 1.2). And the CTCap
// this side declares for exactly what it writes and reads.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace syncml::content {

struct ParamCap {
    std::string name;                   // upper case
    std::vector<std::string> valEnum;   // upper case; empty: any value
};

struct PropertyCap {
    std::string name;  // upper case
    int maxOccur = 0;  // 0: no limit given
    std::vector<std::string> valEnum;
    std::vector<ParamCap> params;

    const ParamCap* FindParam(std::string_view name) const;
};

struct Format {
    std::string type;     // "text/x-vcard"
    std::string version;  // "2.1"
    bool operator==(const Format&) const = default;
};

struct FormatCaps {
    Format format;
    std::vector<PropertyCap> props;  // empty: the peer did not say

    const PropertyCap* Find(std::string_view name) const;
    bool Keeps(std::string_view name) const;  // true when props is empty (nothing said)
};

struct DatastoreCaps {
    std::string sourceRef;
    Format rxPref, txPref;
    std::vector<Format> rx, tx;
    std::vector<FormatCaps> ctcaps;

    // The CTCap of a format (the one of its type when the version is not given); null when none.
    const FormatCaps* CapsFor(const Format& format) const;
    bool Accepts(const Format& format) const;
};

struct DeviceCaps {
    std::vector<DatastoreCaps> datastores;
    const DatastoreCaps* Find(std::string_view sourceRef) const;
};

// Reads device information XML. error set (code, offset) when the XML is not
// well formed or holds no DevInf; datastores read before a fault stay.
DeviceCaps ParseDevInf(std::string_view xml, Error& error);

// The properties this side writes and reads, per format it handles.
std::vector<FormatCaps> DeclaredCaps();
// A CTCap of the 1.2 shape (<CTCap><CTType>…<Property>…) for one format.
std::string CtCapXml(const FormatCaps& caps);

}  // namespace syncml::content
