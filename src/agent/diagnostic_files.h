// Writers of the diagnostic message dumps and log entries. They write only
// while diagnostics are switched on and the diagnostics folder exists, and
// create every file readable and writable by the user alone.
#pragma once

#include <string>
#include <vector>

#include "platform/environment.h"

namespace syncml::agent {

using platform::Environment;

// Full path of a diagnostics file for a name made from a printf format and a
// number ("SyncMLReadMsg_%d.bin"), or empty when the environment's
// diagnostics are off or its folder does not exist. The dump numbers are the
// environment's (Environment::readDumps, writeDumps).
std::string DumpPath(Environment& env, const char* format, int number);
// Full path of a fixed diagnostics file ("Agent.log"), empty as above.
std::string DumpPath(Environment& env, const char* name);

// Writes count bytes to path, deleting the file first when replace is set.
// Nothing happens for an empty path or a count below 1.
void WriteDumpFile(const std::string& path, const void* bytes, int count, bool replace);

// Appends text with every "><" split onto two lines (">\r\n<"), followed by a
// zero byte and a line feed; the file is deleted first when replace is set.
// Nothing happens for an empty path.
void AppendLogText(const std::string& path, const std::string& text, bool replace);

// Appends one line to "Agent.log" when diagnostics are on.
void LogAgentError(Environment& env, const std::string& line);

// The text with the data of every credential (the contents of <Data> inside
// <Cred>) replaced by a fixed placeholder, so that no dump holds a secret.
// The elements are found by reading the markup, whatever their spelling
// (attributes, a name space prefix, white space before '>'); an unterminated
// Data is taken to the end of its Cred or of the text (credential_scan.cpp).
std::string RedactCredentials(const std::string& xml);

// The data texts of every credential in an XML text (non-empty ones only).
std::vector<std::string> CredentialSecrets(const std::string& xml);

// The bytes with every occurrence of each secret overwritten by '*' of the
// same length, so that a binary dump (WBXML) keeps its structure and loses
// the secret.
std::string MaskSecrets(const void* bytes, int count, const std::vector<std::string>& secrets);

// The placeholder written in place of credential data.
inline constexpr const char* kRedacted = "[credential removed]";

}  // namespace syncml::agent
