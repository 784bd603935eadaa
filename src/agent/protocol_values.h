// Protocol values the agents insert into documents: sync anchors, the PC's
// device-information documents and the document declarations.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace syncml::agent {

// A tick anchor: the tick count printed as a signed 32-bit decimal.
std::string TickAnchor(int32_t ticks);
// A time anchor: local time printed as "%04d%02d%02dT%02d%02d%02dZ" (the 'Z'
// is part of the format although the time is local).
std::string TimeAnchor(const std::tm& local);

// The zero anchors of the two kinds.
inline constexpr const char* kZeroTickAnchor = "0";
inline constexpr const char* kZeroTimeAnchor = "00000000T000000Z";

// The PC's device information for one datastore, as a one-line DevInf
// document of the given version ("1.1" or "1.2").
std::string DevInfDocument(const std::string& verDTD, const std::string& sourceRef,
                           const std::string& ctType, const std::string& verCT);

// The fixed device information of the DS server agents.
extern const char* const kServerDevInf;

inline constexpr const char* kDevInfXmlType = "application/vnd.syncml-devinf+xml";
inline constexpr const char* kDevInfWbxmlType = "application/vnd.syncml-devinf+wbxml";

// Document declaration lines and name spaces.
inline constexpr const char* kXmlDeclaration = "<?xml version=\"1.0\"?>";
inline constexpr const char* kDocType11 =
    "<!DOCTYPE SyncML PUBLIC \"-//SYNCML//DTD SyncML 1.1//EN\" "
    "\"http://www.syncml.org/docs/syncml_represent_v11_20020213.dtd\">";
inline constexpr const char* kDocType12 =
    "<!DOCTYPE SyncML PUBLIC \"-//SYNCML//DTD SyncML 1.2//EN\" "
    "\"http://www.openmobilealliance.org/tech/DTD/OMA-TS-SyncML_RepPro_DTD-V1_2.dtd\">";
inline constexpr const char* kNamespace11 = "syncml:SYNCML1.1";
inline constexpr const char* kNamespace12 = "syncml:SYNCML1.2";

}  // namespace syncml::agent
