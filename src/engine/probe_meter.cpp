// The probe meter: incremental XML length of the probe, exact wire size only
// near the limit (see probe_meter.h).
#include "engine/probe_meter.h"

namespace syncml::recipient {
bool g_measureEveryProbe = false;
thread_local long long g_comparedDecisions = 0;
thread_local int g_measureMismatches = 0;
thread_local long long g_exactMeasurements = 0;
thread_local int g_maxWireExcess = -1 << 30;
}  // namespace syncml::recipient

using syncml::recipient::g_measureEveryProbe;

bool CSyncMLAgent_Recipient::ProbeMeter::Start() {
    int n = 0;
    if (m_probe.MakeXML(n) == nullptr || n < 1) return false;
    m_xmlLength = n - 1;
    return true;
}

void CSyncMLAgent_Recipient::ProbeMeter::Grow(CSyncMLEmt& added) {
    int n = 0;
    if (added.MakeXML(n) != nullptr && n > 0) m_xmlLength += n - 1;
}

bool CSyncMLAgent_Recipient::ProbeMeter::Exceeds() {
    if (!g_measureEveryProbe) return _LinearExceeds();
    const bool linear = _LinearExceeds();
    const bool plain = _ExactExceeds();
    ++syncml::recipient::g_comparedDecisions;
    if (linear != plain) ++syncml::recipient::g_measureMismatches;
    return plain;
}

bool CSyncMLAgent_Recipient::ProbeMeter::_LinearExceeds() {
    const long long limit = m_agent.m_nMaxMsgSize;
    switch (m_agent.m_nCodec) {
        case 1:
            return m_xmlLength > limit;
        case 2:
            if (m_xmlLength + syncml::recipient::kWbxmlSlack <= limit) return false;
            return _ExactExceeds();
        default:
            return _ExactExceeds();
    }
}

bool CSyncMLAgent_Recipient::ProbeMeter::_ExactExceeds() {
    ++syncml::recipient::g_exactMeasurements;
    int n = 0;
    const char* xml = m_probe.MakeXML(n);
    // A probe that cannot be generated measures 0, like a failed encoding.
    const int length = xml != nullptr && n > 0 ? n - 1 : 0;
    if (g_measureEveryProbe && length != m_xmlLength) ++syncml::recipient::g_measureMismatches;
    const int size = xml != nullptr ? m_agent._CalMsgSize(reinterpret_cast<unsigned char*>(const_cast<char*>(xml)), length)
                                    : 0;
    if (size > 0 && size - length > syncml::recipient::g_maxWireExcess) syncml::recipient::g_maxWireExcess = size - length;
    return size > m_agent.m_nMaxMsgSize;
}
