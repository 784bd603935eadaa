// Anchors, device-information documents and declarations.
#include "agent/protocol_values.h"

#include <cstdio>

namespace syncml::agent {

// std::to_string prints the full signed value, so a negative tick count gives an anchor with a
// leading minus, for example -5 becomes "-5".
std::string TickAnchor(int32_t ticks) {
    return std::to_string(ticks);
}

// std::tm counts years from 1900 and months from 0, hence the two offsets. The 64-byte buffer
// holds the 16-character result, and snprintf cuts off anything longer that out-of-range fields
// would produce.
std::string TimeAnchor(const std::tm& local) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string DevInfDocument(const std::string& verDTD, const std::string& sourceRef,
                           const std::string& ctType, const std::string& verCT) {
    std::string doc;
    // ctType and verCT appear twice (Rx-Pref and Tx-Pref) while sourceRef appears once, which is
    // why they are counted double. verDTD is not counted, so a long one only makes the string grow
    // past the reservation.
    doc.reserve(600 + sourceRef.size() + 2 * (ctType.size() + verCT.size()));
    doc += "<DevInf xmlns=\"syncml:devinf\"><VerDTD>";
    doc += verDTD;
    doc += "</VerDTD><SupportLargeObjs></SupportLargeObjs><SupportNumberOfChanges></SupportNumberOfChanges>"
           "<UTC></UTC><DataStore><SourceRef>";
    doc += sourceRef;
    doc += "</SourceRef><Rx-Pref><CTType>";
    doc += ctType;
    doc += "</CTType><VerCT>";
    doc += verCT;
    doc += "</VerCT></Rx-Pref><Tx-Pref><CTType>";
    doc += ctType;
    doc += "</CTType><VerCT>";
    doc += verCT;
    // All seven sync types are declared for every datastore, whatever the values passed in.
    doc += "</VerCT></Tx-Pref><SyncCap><SyncType>1</SyncType><SyncType>2</SyncType><SyncType>3</SyncType>"
           "<SyncType>4</SyncType><SyncType>5</SyncType><SyncType>6</SyncType><SyncType>7</SyncType>"
           "</SyncCap></DataStore></DevInf>";
    return doc;
}

// Unlike DevInfDocument, this fixed document declares only sync types 1, 2, 7 and 6, and one
// ./Calendar datastore of text/x-vcalendar 1.0.
const char* const kServerDevInf =
    "<DevInf xmlns=\"syncml:devinf\"><VerDTD>1.2</VerDTD><Man>Zarvik</Man><Mod>2.0</Mod><FwV>20070614</FwV>"
    "<SwV>20070614</SwV><HwV>20070614</HwV><DevID>RA Davod</DevID><DevTyp>server</DevTyp><UTC/>"
    "<SupportLargeObjs/><SupportNumberOfChanges/><DataStore><SourceRef>./Calendar</SourceRef>"
    "<MaxGUIDSize>6</MaxGUIDSize><Rx-Pref><CTType>text/x-vcalendar</CTType><VerCT>1.0</VerCT></Rx-Pref>"
    "<Tx-Pref><CTType>text/x-vcalendar</CTType><VerCT>1.0</VerCT></Tx-Pref><CTCap><CTType>text/x-vcalendar"
    "</CTType><VerCT>1.0</VerCT><FieldLevel/></CTCap><SyncCap><SyncType>1</SyncType><SyncType>2</SyncType>"
    "<SyncType>7</SyncType><SyncType>6</SyncType></SyncCap></DataStore></DevInf>";

}  // namespace syncml::agent
