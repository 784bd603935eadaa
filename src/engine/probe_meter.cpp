// The probe meter: incremental XML length of the probe, exact wire size only
// near the limit (see probe_meter.h).
#include "engine/probe_meter.h"

#include "platform/environment.h"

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
    auto& stats = m_agent.m_pEnv->probe;
    if (!stats.measureEveryProbe) return _LinearExceeds();
    const bool linear = _LinearExceeds();
    const bool plain = _ExactExceeds();
    ++stats.comparedDecisions;
    if (linear != plain) ++stats.mismatches;
    return plain;
}

bool CSyncMLAgent_Recipient::ProbeMeter::_LinearExceeds() {
    const long long limit = static_cast<long long>(m_agent.m_nMaxMsgSize) - m_reserved;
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
    auto& stats = m_agent.m_pEnv->probe;
    ++stats.exactMeasurements;
    int n = 0;
    const char* xml = m_probe.MakeXML(n);
    // A probe that cannot be generated measures 0, like a failed encoding.
    const int length = xml != nullptr && n > 0 ? n - 1 : 0;
    if (stats.measureEveryProbe && length != m_xmlLength) ++stats.mismatches;
    const int size = xml != nullptr ? m_agent._CalMsgSize(reinterpret_cast<unsigned char*>(const_cast<char*>(xml)), length)
                                    : 0;
    if (size > 0 && size - length > stats.maxWireExcess) stats.maxWireExcess = size - length;
    return size > static_cast<long long>(m_agent.m_nMaxMsgSize) - m_reserved;
}
