// The element readers of the model under the names the recipient's handlers use.
#pragma once

#include "model/element_text.h"

namespace syncml::recipient {

using model::CmdIDOf;
using model::LeafText;
using model::LocNameOf;
using model::LocURIOf;
using model::NonEmpty;
using model::ToInt;

}  // namespace syncml::recipient
