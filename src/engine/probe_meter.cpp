// The probe meter: incremental XML length and WBXML size of the probe (see
// probe_meter.h).
#include "engine/probe_meter.h"

#include <climits>
#include <string>
#include <string_view>

#include "platform/environment.h"

bool CSyncMLAgent_Recipient::ProbeMeter::Start() {
    int n = 0;
    const char* xml = m_probe.MakeXML(n);
    if (xml == nullptr || n < 1) return false;
    m_xmlLength = n - 1;
    if (m_agent.m_nCodec == 2) _OpenGrowing(xml, n - 1);
    return true;
}

bool CSyncMLAgent_Recipient::ProbeMeter::_OpenGrowing(const char* xml, int length) {
    // The candidates go at the end of the container's content: before its end tag, where its
    // own text ends last in the probe's.
    int n = 0;
    const char* own = m_container.MakeXML(n);
    if (own == nullptr || n < 1 || m_container.m_pTag == nullptr) return false;
    const std::string_view text(xml, static_cast<std::size_t>(length));
    const std::string_view container(own, static_cast<std::size_t>(n - 1));
    const std::size_t at = text.rfind(container);
    const std::string endTag = std::string("</") + m_container.m_pTag + ">";
    if (at == std::string_view::npos || !container.ends_with(endTag)) return false;
    // WBXML as the agent encodes its messages: its version, white space dropped, the string table on.
    const int version = m_agent.m_nWBXMLVersion;
    if (version < 1 || version > 3) return false;
    syncml::wbxml::EncodeOptions options;
    options.version = static_cast<uint8_t>(version);
    options.keepWhiteSpace = false;
    options.useStringTable = true;
    return m_wire.Open(text, at + container.size() - endTag.size(), options);
}

void CSyncMLAgent_Recipient::ProbeMeter::Grow(CSyncMLEmt& added) {
    int n = 0;
    const char* xml = added.MakeXML(n);
    if (xml == nullptr || n < 1) {
        m_wire.Abandon();  // the probe grew by text not seen: measured whole from now on
        return;
    }
    m_xmlLength += n - 1;
    if (m_wire.usable()) m_wire.Insert(std::string_view(xml, static_cast<std::size_t>(n - 1)));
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
        case 2: {
            if (m_xmlLength + syncml::recipient::kWbxmlSlack <= limit) return false;
            if (!m_wire.usable()) return _ExactExceeds();
            // A size the converter would not hand over measures 0, like a failed encoding.
            const std::size_t size = m_wire.Size();
            if (size == 0) return _ExactExceeds();
            return size <= static_cast<std::size_t>(INT_MAX) && static_cast<long long>(size) > limit;
        }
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
    // The growing size, where it is kept, is the whole encoding's.
    if (stats.measureEveryProbe && m_wire.usable()) {
        ++stats.comparedSizes;
        if (static_cast<std::size_t>(size) != m_wire.Size()) ++stats.mismatches;
    }
    return size > static_cast<long long>(m_agent.m_nMaxMsgSize) - m_reserved;
}
