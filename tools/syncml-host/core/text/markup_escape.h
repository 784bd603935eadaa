// Text made safe inside HTML or XML markup (element content and quoted
// attribute values): & < > " ' become character references.
#pragma once

#include <string>
#include <string_view>

namespace syncml::host {

std::string MarkupEscape(std::string_view text);

}  // namespace syncml::host
