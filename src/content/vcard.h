// vCard 2.1, 3.0 and 4.0: reading into the field model and writing from it.
// The model holds one shape for every version: TYPE values upper case
// (PREF among them), binary values as base64 text with ENCODING=B and the
// media type as a TYPE value, telephone numbers without "tel:".
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "content/component.h"
#include "platform/error.h"

namespace syncml::content {

// Reads every card of a text (a file of several cards gives several).
// error is set when the text holds no complete card or ends inside one;
// cards read before the fault are returned.
std::vector<Component> ReadCards(std::string_view text, Error& error);

// Reshapes a card read from any version into the model's shape (done by
// ReadCards; exposed for cards built by hand).
void NormalizeCard(Component& card);

// Writes a card as version "2.1", "3.0" or "4.0": VERSION first, the
// properties each version requires (N, FN) made from the others when missing.
std::string WriteCard(const Component& card, std::string_view version);

}  // namespace syncml::content
