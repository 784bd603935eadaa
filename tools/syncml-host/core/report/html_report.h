// A session record as one self-contained HTML page: no script, no network
// resource, the style inline. The datastores as a table, then per datastore
// the items that changed each way by name; failures, refusals and conflicts
// are highlighted. Everything that came from the phone or a file name is
// escaped.
#pragma once

#include <string>

#include "core/history/session_record.h"

namespace syncml::host {

std::string SessionReportHtml(const SessionRecord& record);

}  // namespace syncml::host
