// Message transport: WriteMsg and ReadMsg of every agent class, the WBXML
// codec calls, raw mode, wide-character data, device-information extraction
// and the diagnostic dumps of each message.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "agent/cdata.h"
#include "agent/diagnostic_files.h"
#include "engine/access.h"
#include "syncml/agent.h"
#include "wbxml/wbxml.h"

namespace {

using namespace syncml::agent;
using syncml::Error;
using syncml::ErrorCode;
using syncml::engine::Access;

int Fail(CSyncMLAgent& agent, const Error& error) { return Access::Fail(agent, error); }

constexpr const char* kContentType = "application/vnd.syncml+wbxml";
constexpr int kDevInfLanguage12 = 23;

// What distinguishes the transports of the agent classes.
struct Variant {
    const char* readFailure;    // Agent.log entry of a failed receive; null: nothing is logged
    const char* sendFailure;
    const char* encodeFailure;
    const char* readBin;        // dump names
    const char* readTxt;
    const char* writeBin;
    const char* writeTxt;
    const char* writeWire;
    bool dropLeadingByte;       // a stray byte before the version byte is dropped
    bool specialPatch;          // the Special_Patch hook runs on the received bytes
    bool opaquePatch;           // zero-terminated opaque data is repaired
    bool narrowWide;            // UTF-16 CDATA contents are narrowed when configured
    bool rawRead;               // raw mode hands back the whole decoded output
    bool dumpDecodedDevInf;     // the text dump shows the decoded device information
};

constexpr Variant kVariants[] = {
    {"ERROR (CSyncMLAgent::ReadMsg) : m_callBack.m_pReceCallBack",
     "ERROR (CSyncMLAgent::WriteMsg) : m_callBack.m_pSendCallBack",
     "ERROR (CSyncMLAgent::WriteMsg) : wbxml.XMLToWBXML",
     "SyncMLReadMsg_%d.bin", "SyncMLReadMsg_%d.txt",
     "SyncMLWriteMsg_%d.bin", "SyncMLWriteMsg_%d.txt", "SyncMLWriteMsgWabXML_%d.bin",
     false, true, false, false, false, false},
    {"ERROR (CDS_Server_Agent::ReadMsg) : m_callBack.m_pReceCallBack",
     "ERROR (CDS_Server_Agent::WriteMsg) : m_callBack.m_pSendCallBack",
     "ERROR (CDS_Server_Agent::WriteMsg) : wbxml.XMLToWBXML",
     "Read_Msg_%d.bin", "Read_Msg_%d.txt",
     "Write_Msg_%d.bin", "Write_Msg_%d.txt", "Write_Msg_WBXML_%d.bin",
     true, false, false, true, false, true},
    {"ERROR (CNokia_Message_Agent::ReadMsg) : m_callBack.m_pReceCallBack",
     "ERROR (CDS_Server_Agent::WriteMsg) : m_callBack.m_pSendCallBack",
     "ERROR (CDS_Server_Agent::WriteMsg) : wbxml.XMLToWBXML",
     "Read_Msg_%d.bin", "Read_Msg_%d.txt",
     "Write_Msg_%d.bin", "Write_Msg_%d.txt", "Write_Msg_WBXML_%d.bin",
     true, false, false, true, true, true},
    {nullptr,
     "ERROR (CSyncMLAgent::WriteMsg) : m_callBack.m_pSendCallBack",
     "ERROR (CSyncMLAgent::WriteMsg) : wbxml.XMLToWBXML",
     "SyncMLReadMsg_%d.bin", "SyncMLReadMsg_%d.txt",
     "SyncMLWriteMsg_%d.bin", "SyncMLWriteMsg_%d.txt", "SyncMLWriteMsgWabXML_%d.bin",
     false, false, true, true, false, true},
};

struct DeleteArray {
    void operator()(unsigned char* p) const { delete[] p; }
};
using OwnedBytes = std::unique_ptr<unsigned char, DeleteArray>;

std::string UpToZero(const unsigned char* bytes, std::size_t count) {
    const void* zero = std::memchr(bytes, 0, count);
    const std::size_t n = zero ? static_cast<const unsigned char*>(zero) - bytes : count;
    return std::string(reinterpret_cast<const char*>(bytes), n);
}

// Writes a message text to a text dump, with credential data replaced.
void DumpText(Environment& env, const char* format, int number, const std::string& text) {
    const std::string path = DumpPath(env, format, number);
    if (!path.empty()) AppendLogText(path, RedactCredentials(text), true);
}

// Writes message bytes to a binary dump, with the given secrets masked.
void DumpBytes(Environment& env, const char* format, int number, const void* bytes, int count,
               const std::vector<std::string>& secrets) {
    const std::string path = DumpPath(env, format, number);
    if (path.empty() || count < 1) return;
    const std::string masked = MaskSecrets(bytes, count, secrets);
    WriteDumpFile(path, masked.data(), static_cast<int>(masked.size()), true);
}

// Encodes XML text to WBXML with the agent's parameters: the configured
// version, white space between elements dropped, the string table on.
bool EncodeWbxml(const unsigned char* xml, int len, int version, std::string& wire) {
    WAPXMLGenWAPXMLParams_s params;
    params.version = version;
    params.keepWhiteSpace = 0;
    params.useStringTable = 1;
    unsigned char* encoded = nullptr;
    int encodedLen = 0;
    CWBXML converter;
    if (!converter.XMLToWBXML(xml, len, encoded, encodedLen, &params) || encoded == nullptr) return false;
    OwnedBytes owned(encoded);
    wire.assign(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(encodedLen));
    return true;
}

// The Data of the first item addressed to or from "./devinf11" or "./devinf12"
// that has one (a Get of the device information names the address too, with
// no Data in its item): open is the offset of "<Data>", close of "</Data>".
// False when there is none.
bool FindDevInfData(const std::string& text, bool& is12, std::size_t& open, std::size_t& close) {
    for (const char* uri : {"./devinf11</LocURI>", "./devinf12</LocURI>"}) {
        for (std::size_t item = text.find(uri); item != std::string::npos; item = text.find(uri, item + 1)) {
            open = text.find("<Data>", item);
            const std::size_t itemEnd = text.find("</Item>", item);
            if (open == std::string::npos || (itemEnd != std::string::npos && itemEnd < open)) continue;
            close = text.find("</Data>", open + 6);
            if (close == std::string::npos) return false;
            is12 = std::string_view(uri).substr(0, 10) == "./devinf12";
            return true;
        }
    }
    return false;
}

void LogFailure(Environment& env, const char* line) {
    if (line != nullptr) LogAgentError(env, line);
}

}  // namespace

int CSyncMLAgent::WriteMsg(unsigned char* xml, int len) {
    return _WriteMsgVariant(SYNCML_MSG_BASE, xml, len);
}

int CSyncMLAgent::ReadMsg(unsigned char*& buf, int& len) {
    return _ReadMsgVariant(SYNCML_MSG_BASE, buf, len);
}

int CSyncMLAgent::_WriteMsgVariant(SYNCML_MSG_VARIANT which, unsigned char* xml, int len) {
    const Variant& v = kVariants[which];
    if (m_callBack.m_pSendCallBack == nullptr || m_callBack.m_pReceCallBack == nullptr ||
        m_callBack.m_pParam == nullptr) {
        return 0;
    }
    if (xml == nullptr || len < 1) return 0;
    Environment& env = *m_pEnv;
    const int number = env.writeDumps;
    const bool dumping = !DumpPath(env, v.writeBin, number).empty();
    const std::string text = UpToZero(xml, static_cast<std::size_t>(len));
    const std::vector<std::string> secrets = dumping ? CredentialSecrets(text) : std::vector<std::string>();
    if (dumping) DumpBytes(env, v.writeBin, number, xml, len, secrets);
    if (text.empty()) return 0;

    // The message goes out from the bytes as made, never larger than the
    // phone takes: no buffer of the announced size is made for it.
    std::string wire;
    if (m_nCodec == 1) {
        wire.assign(reinterpret_cast<const char*>(xml), static_cast<std::size_t>(len));
    } else if (m_nCodec == 2) {
        std::vector<std::string> blocks;
        if (m_bRawEncode) blocks = ExtractCDataBlocks(xml, len);
        if (!EncodeWbxml(xml, len, m_nWBXMLVersion, wire)) {
            LogFailure(*m_pEnv, v.encodeFailure);
            return Fail(*this, Error(ErrorCode::kMalformed, "the PC's message could not be encoded as WBXML"));
        }
        if (!blocks.empty()) RestoreCDataBlocks(wire, blocks);
    } else {
        return 0;
    }
    // A message larger than the phone's size fails the send rather than go
    // out; message builders keep within the size beforehand.
    if (m_nMaxMsgSize < 1 || wire.size() > static_cast<std::size_t>(m_nMaxMsgSize)) return 0;
    unsigned char* out = reinterpret_cast<unsigned char*>(wire.data());
    const int wireLen = static_cast<int>(wire.size());

    if (dumping) {
        DumpText(env, v.writeTxt, number, text);
        DumpBytes(env, v.writeWire, number, out, wireLen, secrets);
        ++env.writeDumps;
    }
    if (m_callBack.m_pSendCallBack(m_callBack.m_pParam, out, wireLen, kContentType) == 0) {
        LogFailure(*m_pEnv, v.sendFailure);
        return Fail(*this, Error(ErrorCode::kSendFailed));
    }
    return 1;
}

int CSyncMLAgent::_ReadMsgVariant(SYNCML_MSG_VARIANT which, unsigned char*& buf, int& len) {
    const Variant& v = kVariants[which];
    const int capacity = len;
    if (m_callBack.m_pSendCallBack == nullptr || m_callBack.m_pReceCallBack == nullptr ||
        m_callBack.m_pParam == nullptr) {
        return 0;
    }
    if (buf == nullptr || capacity < 1) return 0;
    // The receive buffer is cleared before the next message only as far as
    // this one wrote into it (RevBufTouched).
    unsigned char* const start = buf;
    if (m_callBack.m_pReceCallBack(m_callBack.m_pParam, buf, &len, kContentType) == 0) {
        _RevBufTouched(start, capacity);
        LogFailure(*m_pEnv, v.readFailure);
        return Fail(*this, Error(ErrorCode::kReceiveFailed));
    }
    // A host that reports more bytes than the buffer holds (or a negative
    // count) cannot be trusted: nothing past the buffer is ever read.
    if (len < 0 || len > capacity) {
        _RevBufTouched(start, capacity);
        return Fail(*this, Error(ErrorCode::kTooLarge, "the host reported " + std::to_string(len) +
                                                           " received bytes for a buffer of " + std::to_string(capacity)));
    }
    _RevBufTouched(start, len + 1);

    Environment& env = *m_pEnv;
    const int number = env.readDumps;
    const bool dumping = !DumpPath(env, v.readBin, number).empty();
    // The raw dump shows the bytes as received; it is written at the end, when
    // the credential data to mask is known from the decoded text.
    const std::string received = dumping ? std::string(reinterpret_cast<const char*>(buf), len) : std::string();
    int space = capacity;
    if (v.dropLeadingByte && HasLeadingByte(buf, len)) {
        ++buf;
        --len;
        --space;
    }
    if (v.specialPatch) Special_Patch(buf, len);
    if (v.opaquePatch) PatchOpaqueTerminators(buf, len);

    std::string text;        // what the session gets
    std::string dumpText;    // what the text dump shows, unless dumpIsText
    bool dumpIsText = false;  // the text dump shows text itself
    bool rawCopy = false;
    if (m_nCodec == 1) {
        text = UpToZero(buf, static_cast<std::size_t>(len));
        dumpIsText = !v.dumpDecodedDevInf;
    } else {
        unsigned char* decoded = nullptr;
        int decodedLen = 0;
        if (!_WBXML_To_XML(buf, len, decoded, decodedLen, 0)) return 0;
        OwnedBytes owned(decoded);
        std::string output(reinterpret_cast<const char*>(decoded), static_cast<std::size_t>(decodedLen));
        if (v.narrowWide && m_bVDataWideChar) NarrowCDataSections(output);
        rawCopy = v.rawRead && m_bRawEncode;
        text = UpToZero(reinterpret_cast<const unsigned char*>(output.data()), output.size());
        dumpIsText = true;

        // The phone's device information travels as an embedded WBXML document
        // in the Data of a ./devinf1x item; it is decoded on its own and kept,
        // and the session sees "DEVICE_INFO" in its place, in the text with its
        // zero bytes read as carriage returns. The markers searched for hold
        // neither byte, so the search runs on the output as it is.
        const std::string& where = rawCopy ? text : output;
        bool is12 = false;
        std::size_t open = std::string::npos;
        std::size_t close = std::string::npos;
        if (FindDevInfData(where, is12, open, close)) {
            std::string search = where;
            if (!rawCopy) {
                for (char& c : search) {
                    if (c == '\0') c = '\r';
                }
            }
            const std::size_t begin = open + 6;
            const int savedLang = m_nWBXMLLang;
            if (is12) m_nWBXMLLang = kDevInfLanguage12;
            unsigned char* devInf = nullptr;
            int devInfLen = 0;
            const bool ok = _WBXML_To_XML(reinterpret_cast<unsigned char*>(output.data() + begin),
                                          static_cast<int>(close - begin), devInf, devInfLen, 0);
            m_nWBXMLLang = savedLang;
            if (!ok) return 0;
            OwnedBytes ownedDevInf(devInf);
            m_strDevInf = UpToZero(devInf, static_cast<std::size_t>(devInfLen));
            if (!m_strDevInf.empty() && m_strDevInf.find("SupportNumberOfChanges") == std::string::npos) {
                SetNoSupportNumberOfChanged();
            }
            text = search.substr(0, begin) + "DEVICE_INFO" + search.substr(close);
            if (v.dumpDecodedDevInf) {
                dumpText = search.substr(0, begin) + m_strDevInf + search.substr(close);
                dumpIsText = false;
            }
        }
        if (rawCopy) {
            if (output.size() > static_cast<std::size_t>(space)) return 0;
            std::memcpy(buf, output.data(), output.size());
            len = static_cast<int>(output.size());
            // Zero-terminated as a fully cleared buffer left it, when there is room.
            if (len < space) buf[len] = 0;
            _RevBufTouched(buf, len + 1);
        }
    }

    if (!rawCopy) {
        if (text.size() + 1 > static_cast<std::size_t>(space)) return 0;
        std::memcpy(buf, text.data(), text.size());
        buf[text.size()] = 0;
        len = static_cast<int>(text.size());
        _RevBufTouched(buf, len + 1);
    }

    if (dumping) {
        DumpBytes(env, v.readBin, number, received.data(), static_cast<int>(received.size()), CredentialSecrets(text));
        DumpText(env, v.readTxt, number, v.dumpDecodedDevInf && !dumpIsText ? dumpText : text);
        ++env.readDumps;
    }
    return 1;
}

void CSyncMLAgent::_RevBufTouched(const unsigned char* from, long long count) {
    // Only a buffer that lies within the receive buffer is recorded (a caller
    // may read into a buffer of its own).
    const auto base = reinterpret_cast<std::uintptr_t>(m_pRevBuf.Get());
    const auto at = reinterpret_cast<std::uintptr_t>(from);
    if (base == 0 || at < base || at >= base + static_cast<std::uintptr_t>(m_pRevBuf.Size())) return;
    m_pRevBuf.Touched(static_cast<long long>(at - base) + count);
}

bool CSyncMLAgent::_WBXML_To_XML(unsigned char* in, int len, unsigned char*& out, int& outLen, int indent) {
    out = nullptr;
    outLen = 0;
    if (in == nullptr || len <= 0) return false;
    if (HasLeadingByte(in, len)) {
        ++in;
        --len;
    }
    WAPXMLGenXMLParams_s params;
    params.generationKind = indent > 0 ? 1 : 0;
    params.language = m_nWBXMLLang;
    if (indent > 0) params.indentWidth = 3;
    params.keepWhiteSpace = 0;
    CWBXML converter(in, len);
    if (!converter.WBXMLToXML(out, outLen, &params) || out == nullptr || outLen < 1) {
        syncml::Error error = converter.LastError();
        if (error.ok()) error = syncml::Error(syncml::ErrorCode::kMalformed, "WBXML document");
        error.detail = "the phone's message: " + error.detail;
        syncml::engine::Access::Fail(*this, error);
        delete[] out;
        out = nullptr;
        outLen = 0;
        return false;
    }
    return true;
}

int CSyncMLAgent::_CalMsgSize(unsigned char* xml, int len) {
    if (m_nCodec == 1) return len;
    if (m_nCodec != 2 || xml == nullptr || len < 1) return 0;
    std::string wire;
    if (!EncodeWbxml(xml, len, m_nWBXMLVersion, wire)) return 0;
    return static_cast<int>(wire.size());
}

unsigned char* CSyncMLAgent::_SyncML_PackCData(unsigned char* data, int len, int& outLen) {
    const std::string packed = PackCData(data, len, m_bVDataWideChar);
    outLen = static_cast<int>(packed.size());
    if (packed.empty()) return nullptr;
    auto* out = new unsigned char[packed.size()];
    std::memcpy(out, packed.data(), packed.size());
    return out;
}
