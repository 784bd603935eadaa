// Measuring the probe copy of a server-phase reply in linear time.
//
// The server phase stops adding the PC's changes to a message at the first
// candidate command with which the probe document (the reply plus that
// candidate) would exceed m_nMaxMsgSize on the wire. Regenerating and
// re-encoding the whole probe for every candidate costs the square of the
// message's commands. The meter gives exactly the same decisions in linear
// time:
// - It keeps the probe's XML text length: measured once when the candidates
//   start, then raised by each appended command's own generated length (the
//   model writes a child's text unchanged into its parent's, so lengths add).
// - With the XML codec that length is the wire size.
// - With WBXML it keeps the exact encoded size the same way
//   (wbxml::GrowingDocument): the probe's text is encoded once up to where
//   the candidates go (the end of the probe's Sync), each candidate's text is
//   encoded once where it goes, and the size adds the closing tags, the
//   header and the string table's choice as the whole encoding would make
//   them. Far below the limit even that is skipped: the encoding is never
//   larger than the XML text plus kWbxmlSlack bytes (every construct of the
//   converter shrinks: a tag becomes one token and an END; text becomes STR_I
//   and a zero byte, two bytes more, against at least seven bytes of tags
//   around it; a CDATA section becomes OPAQUE and at most five length bytes
//   against twelve marker bytes; the declarations and namespace attributes
//   are consumed; a string moves to the table only when that makes the
//   document smaller; the only growth is the header: version, public id (two
//   bytes), charset and the table length, at most five bytes).
// - Whenever the growing size cannot be kept (text it cannot place, an
//   encoding that fails), the probe is generated and measured whole with
//   _CalMsgSize, as the plain algorithm does.
// tests/recipient/measure_test.cpp checks the bound, the sizes and the
// decisions against the whole-probe way.
#pragma once

#include "syncml/agent_recipient.h"
#include "syncml/elements.h"
#include "wbxml/encoder.h"

namespace syncml::recipient {

// Upper bound of (WBXML size - XML text length) of any document the engine builds.
inline constexpr int kWbxmlSlack = 16;

// The test switch and the counters of the meter are the agent's environment's
// (Environment::probe): with measureEveryProbe set, every decision is also made
// the plain quadratic way (the whole probe generated and measured with
// _CalMsgSize); that result is the one used, and any difference from the
// linear decision is counted.

}  // namespace syncml::recipient

class CSyncMLAgent_Recipient::ProbeMeter {
public:
    // container: the element of the probe the candidates are appended to, the
    // last of the probe's elements. reserved: bytes of the message that other
    // datastores' commands take.
    ProbeMeter(CSyncMLAgent_Recipient& agent, CSyncMLEmtSyncML& probe, CSyncMLEmt& container, int reserved = 0)
        : m_agent(agent), m_probe(probe), m_container(container), m_reserved(reserved) {}

    // Measures the probe as it stands (before the first candidate). False
    // when it cannot be generated.
    bool Start();
    // A command was appended to the probe.
    void Grow(CSyncMLEmt& added);
    // Whether the probe's wire size exceeds m_nMaxMsgSize less the reserved bytes, exactly as
    // _CalMsgSize of the generated probe would tell.
    bool Exceeds();

private:
    bool _LinearExceeds();
    bool _ExactExceeds();
    // Starts the growing WBXML size from the probe's text; false leaves it unusable.
    bool _OpenGrowing(const char* xml, int length);

    CSyncMLAgent_Recipient& m_agent;
    CSyncMLEmtSyncML& m_probe;
    CSyncMLEmt& m_container;
    long long m_xmlLength = 0;
    syncml::wbxml::GrowingDocument m_wire;  // the probe's WBXML size (WBXML codec)
    int m_reserved = 0;
};
