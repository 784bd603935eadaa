// What a standard DS client is told about the PC as a server: the current
// formats of contacts and events, and the device information naming every
// datastore of the session.
#pragma once

#include <string>
#include <vector>

#include "syncml/types.h"

namespace syncml::profiles {

// Text with the five XML special characters escaped.
std::string XmlEscaped(const CxString& text);

// The older formats the entry points select (vCard 2.1, vCalendar 1.0) as
// the current ones a standard client keeps (vCard 3.0, iCalendar 2.0); any
// other type is left as it is.
void UseCurrentFormat(CxString& type, CxString& version);

struct DevInfDatastore {
    CxString sourceRef;  // the datastore's address as the client names it
    CxString type;       // its content type and version (current formats)
    CxString version;
};

// The PC's device information (DevInf 1.2 when v12, else 1.1): a server with
// one DataStore per entry, each taking its type and the older format of the
// same content, with every sync type.
std::string ServerDevInf(bool v12, const CxString& devID, const std::vector<DevInfDatastore>& stores);

}  // namespace syncml::profiles
