/*
 * Runs the agent's transport layer against a fake host whose callbacks hand out queued incoming
 * messages and record sent ones with their content types. A subclass exposes the agent's protected
 * buffer, codec and device-information members, so tests can call the read and write variants
 * directly. Messages go out through WriteMsg or _WriteMsgVariant, encoded to WBXML unless the XML
 * codec or raw mode is chosen. They come back through _PrepareRevBuf followed by _ReadMsgVariant,
 * which decodes into that same buffer. A second fixture turns diagnostic dumps on with a marker
 * file, then checks the dump files and the log for their names and contents and for leftover
 * credentials.
 */
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "agent/diagnostic_files.h"
#include "engine/access.h"
#include "platform/diagnostics.h"
#include "support/fake_host.h"
#include "support/temp_home.h"
#include "syncml/agent.h"
#include "syncml/elements.h"
#include "wbxml/wbxml.h"

namespace {

using syncml::test::FakeHost;

// Only re-exports protected members and adds no behaviour, so every test runs the agent's own
// code.
class TransportAgent : public CSyncMLAgent {
public:
    using CSyncMLAgent::SYNCML_MSG_VARIANT;
    using CSyncMLAgent::SYNCML_MSG_BASE;
    using CSyncMLAgent::SYNCML_MSG_DS_SERVER;
    using CSyncMLAgent::_CalMsgSize;
    using CSyncMLAgent::_PrepareRevBuf;
    using CSyncMLAgent::_ReadMsgVariant;
    using CSyncMLAgent::_SyncML_PackCData;
    using CSyncMLAgent::_WriteMsgVariant;
    using CSyncMLAgent::m_bNoNumberOfChanges;
    using CSyncMLAgent::m_nWBXMLLang;
    using CSyncMLAgent::m_strDevInf;
};

// Turns XML text into WBXML with default generation parameters, the form a phone sends; the output
// buffer is released with delete[] once it is copied into the returned string.
std::string Encode(const std::string& xml) {
    CWBXML converter;
    unsigned char* out = nullptr;
    int outLen = 0;
    WAPXMLGenWAPXMLParams_s params;
    EXPECT_EQ(converter.XMLToWBXML(reinterpret_cast<const unsigned char*>(xml.data()), static_cast<int>(xml.size()),
                                   out, outLen, &params), 1);
    std::string bytes(reinterpret_cast<const char*>(out), static_cast<std::size_t>(outLen));
    delete[] out;
    return bytes;
}

// Turns WBXML back into XML text; a failed decode returns a marker string, so comparisons fail
// visibly instead of crashing; the default language matches the value the agent records at 337.
std::string Decode(const std::string& wbxml, int language = 19) {
    CWBXML converter(reinterpret_cast<const unsigned char*>(wbxml.data()), static_cast<int>(wbxml.size()));
    unsigned char* out = nullptr;
    int outLen = 0;
    WAPXMLGenXMLParams_s params;
    params.language = language;
    if (!converter.WBXMLToXML(out, outLen, &params)) return "<decode failed>";
    std::string text(reinterpret_cast<const char*>(out), static_cast<std::size_t>(outLen));
    delete[] out;
    return text;
}

// Serves both as outgoing text and, once encoded, as an incoming message; the decode checks
// compare against it byte for byte.
const std::string kDoc =
    "<SyncML xmlns=\"syncml:SYNCML1.1\"><SyncHdr><VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto>"
    "<SessionID>1</SessionID><MsgID>1</MsgID><Target><LocURI>IMEI:1</LocURI></Target><Source><LocURI>PC</LocURI>"
    "</Source></SyncHdr><SyncBody><Final></Final></SyncBody></SyncML>";

// Each test gets a fresh home, host and agent; SetUp wires the host's callbacks into the agent
// before any test body runs.
class Transport : public ::testing::Test {
protected:
    void SetUp() override {
        cb_ = host_.CallBack();
        // SetCallBack returns 1 once it takes the callbacks; an agent without them fails in both
        // directions, as EmptyTextAndIncompleteCallbacksFail shows.
        ASSERT_EQ(agent_.SetCallBack(&cb_), 1);
    }
    // Takes the string by value, so WriteMsg gets a writable buffer without touching the caller's
    // text.
    int Write(std::string xml) {
        return agent_.WriteMsg(reinterpret_cast<unsigned char*>(xml.data()), static_cast<int>(xml.size()));
    }
    // Receives one message through ReadMsg into the agent's receive buffer.
    int Read(std::string& text, TransportAgent::SYNCML_MSG_VARIANT variant = TransportAgent::SYNCML_MSG_BASE) {
        int len = 0;
        // len comes back as the capacity of the agent's receive buffer; on success _ReadMsgVariant
        // leaves the decoded text length in len, and it can move buf as well (see 303).
        unsigned char* buf = agent_._PrepareRevBuf(len);
        const int ok = agent_._ReadMsgVariant(variant, buf, len);
        // On failure, text keeps whatever an earlier Read stored, so tests check the return value
        // first.
        if (ok) text.assign(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(len));
        return ok;
    }
    // Members are built in declaration order, so the temporary home exists before the host and the
    // agent and is destroyed after them.
    syncml::test::TempHome home_;
    FakeHost host_;
    SSyncMLCallBack cb_{};
    TransportAgent agent_;
};

TEST_F(Transport, XmlCodecSendsTheTextAsIs) {
    agent_.SetXMLCodec();
    const std::string doc(100, 'x');
    ASSERT_EQ(Write(doc), 1);
    ASSERT_EQ(host_.sent.size(), 1u);
    EXPECT_EQ(host_.sent[0], doc);
    // Even with the XML codec, the send callback receives the WBXML content type.
    EXPECT_EQ(host_.sentTypes[0], "application/vnd.syncml+wbxml");
}

TEST_F(Transport, XmlCodecRefusesADocumentLargerThanTheSendBuffer) {
    agent_.SetXMLCodec();
    std::string doc(16385, 'x');
    // For the XML codec the computed size is just the text length, so the refusal below comes from
    // the buffer limit and not from the size calculation.
    EXPECT_EQ(agent_._CalMsgSize(reinterpret_cast<unsigned char*>(doc.data()), 16385), 16385);
    EXPECT_EQ(Write(doc), 0);
    EXPECT_TRUE(host_.sent.empty());
}

TEST_F(Transport, WbxmlCodecEncodesAndFailsWhenTheEncodingDoesNotFit) {
    // The default codec is WBXML: the bytes sent have to decode back to kDoc exactly.
    ASSERT_EQ(Write(kDoc), 1);
    ASSERT_EQ(host_.sent.size(), 1u);
    EXPECT_EQ(host_.sent[0][0], '\x02');
    EXPECT_EQ(Decode(host_.sent[0]), kDoc);
    std::string doc = kDoc;
    // _CalMsgSize reports the encoded length, which equals the number of bytes actually sent.
    EXPECT_EQ(agent_._CalMsgSize(reinterpret_cast<unsigned char*>(doc.data()), static_cast<int>(doc.size())),
              static_cast<int>(host_.sent[0].size()));

    // A limit one byte below the encoded size is enough to make the write fail and send nothing.
    agent_.SetMaxMsgSize(static_cast<int>(host_.sent[0].size()) - 1);
    EXPECT_EQ(Write(kDoc), 0);  // never copied past the send buffer
    EXPECT_EQ(host_.sent.size(), 1u);
}

TEST_F(Transport, EmptyTextAndIncompleteCallbacksFail) {
    // A text whose first byte is zero counts as empty, whatever bytes follow it.
    EXPECT_EQ(Write(std::string("\0abc", 4)), 0);
    // Without SetCallBack, neither WriteMsg nor ReadMsg has a callback to call, and both return 0.
    TransportAgent bare;
    std::string doc = kDoc;
    EXPECT_EQ(bare.WriteMsg(reinterpret_cast<unsigned char*>(doc.data()), static_cast<int>(doc.size())), 0);
    int len = 0;
    unsigned char* buf = bare._PrepareRevBuf(len);
    EXPECT_EQ(bare.ReadMsg(buf, len), 0);
}

TEST_F(Transport, FailingSendAndReceiveFail) {
    host_.sendResult = 0;
    EXPECT_EQ(Write(kDoc), 0);
    std::string text;
    EXPECT_EQ(Read(text), 0);  // no message queued: the receive callback fails
}

TEST_F(Transport, RawModeKeepsCDataBytesExact) {
    // Raw mode puts the CDATA content on the wire byte for byte: the checks find the five data
    // bytes and no run of dollar signs in their place.
    agent_.SetRawEncode();
    const std::string doc = "<SyncML xmlns=\"syncml:SYNCML1.1\"><SyncBody><Sync><Add><Item><Data><![CDATA["
                            "\x68\xE9\x6C\x6C\x6F]]></Data></Item></Add></Sync></SyncBody></SyncML>";
    ASSERT_EQ(Write(doc), 1);
    const std::string& wire = host_.sent.at(0);
    EXPECT_NE(wire.find("\x68\xE9\x6C\x6C\x6F"), std::string::npos);
    EXPECT_EQ(wire.find("$$$$$"), std::string::npos);
}

TEST_F(Transport, ReadDecodesWbxmlAndHandsBackZeroTerminatedText) {
    host_.incoming.push_back(Encode(kDoc));
    std::string text;
    ASSERT_EQ(Read(text), 1);
    // Read hands back the decoded XML text, the same string that went into Encode.
    EXPECT_EQ(text, kDoc);
}

TEST_F(Transport, ReadSkipsAStrayLeadingByte) {
    // A zero byte in front of the WBXML header is skipped instead of failing the decode.
    host_.incoming.push_back(std::string(1, '\0') + Encode(kDoc));
    std::string text;
    ASSERT_EQ(Read(text), 1);
    EXPECT_EQ(text, kDoc);
}

TEST_F(Transport, TheServerVariantMovesTheBufferPastTheStrayByte) {
    host_.incoming.push_back(std::string(1, '\0') + Encode(kDoc));
    int len = 0;
    // start keeps the buffer's original address, so the pointer move can be measured.
    unsigned char* start = agent_._PrepareRevBuf(len);
    unsigned char* buf = start;
    ASSERT_EQ(agent_._ReadMsgVariant(TransportAgent::SYNCML_MSG_DS_SERVER, buf, len), 1);
    // The server variant hands back a pointer one byte further on, past the stray byte, with len
    // giving the length of the decoded text.
    EXPECT_EQ(buf, start + 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(len)), kDoc);
}

TEST_F(Transport, ReadFailsForGarbageForOversizedTextAndForALyingHost) {
    std::string text;
    host_.incoming.push_back("\x02\x9F\x53\x6A\x00\x7F");  // WBXML header, then an unknown token
    EXPECT_EQ(Read(text), 0);

    agent_.SetXMLCodec();
    agent_.SetMaxMsgSize(16);  // receive buffer of 64 bytes
    host_.incoming.push_back(std::string(64, 'x'));  // no room for the terminating zero
    EXPECT_EQ(Read(text), 0);
    host_.incoming.push_back(std::string(63, 'x'));
    // 63 bytes plus the terminating zero fill the 64-byte buffer exactly.
    EXPECT_EQ(Read(text), 1);
    EXPECT_EQ(text.size(), 63u);

    host_.reportExtra = 100;  // claims more bytes than the 64-byte buffer holds
    host_.incoming.push_back("short");
    // The host copies 5 bytes but reports 105, more than the buffer holds, and the agent rejects
    // the message.
    EXPECT_EQ(Read(text), 0);
}

TEST_F(Transport, DeviceInformationIsTakenOutOfTheMessage) {
    // The Man element marks this document, so it can be found in m_strDevInf afterwards.
    const std::string devInf = "<DevInf xmlns=\"syncml:devinf\"><VerDTD>1.1</VerDTD><Man>Acme</Man></DevInf>";
    const std::string msg =
        "<SyncML xmlns=\"syncml:SYNCML1.1\"><SyncHdr><VerDTD>1.1</VerDTD><MsgID>1</MsgID></SyncHdr><SyncBody>"
        "<Results><CmdID>2</CmdID><Item><Source><LocURI>./devinf11</LocURI></Source><Data>" + devInf +
        "</Data></Item></Results><Final></Final></SyncBody></SyncML>";
    host_.incoming.push_back(Encode(msg));
    std::string text;
    ASSERT_EQ(Read(text), 1);
    // The DevInf inside the Results item is replaced in the returned text by the placeholder
    // DEVICE_INFO, and the document itself is kept in m_strDevInf.
    EXPECT_NE(text.find("<LocURI>./devinf11</LocURI></Source><Data>DEVICE_INFO</Data>"), std::string::npos) << text;
    EXPECT_NE(agent_.m_strDevInf.find("<Man>Acme</Man>"), std::string::npos);
    EXPECT_TRUE(agent_.m_bNoNumberOfChanges);  // the phone did not announce SupportNumberOfChanges
    // Records the WBXML language read from the received message; it equals the default that Decode
    // uses.
    EXPECT_EQ(agent_.m_nWBXMLLang, 19);
}

// The same device information sent as XML text (in a CDATA section: opaque data in WBXML), as
// some phones do, is taken out the same way.
TEST_F(Transport, DeviceInformationSentAsXmlTextIsTakenOutToo) {
    // Two spellings: a namespace attribute in single quotes, and an XML declaration with line
    // breaks and no namespace at all.
    for (const char* devInf : {"<DevInf xmlns='syncml:devinf'><VerDTD>1.1</VerDTD><Man>Acme</Man></DevInf>",
                               "<?xml version=\"1.0\"?>\n<DevInf>\n <VerDTD>1.1</VerDTD>\n <Man>Acme</Man>\n</DevInf>"}) {
        const std::string msg =
            "<SyncML xmlns=\"syncml:SYNCML1.1\"><SyncHdr><VerDTD>1.1</VerDTD><MsgID>1</MsgID></SyncHdr><SyncBody>"
            "<Put><CmdID>2</CmdID><Item><Source><LocURI>./devinf11</LocURI></Source><Data><![CDATA[" +
            std::string(devInf) + "]]></Data></Item></Put><Final></Final></SyncBody></SyncML>";
        host_.incoming.push_back(Encode(msg));
        std::string text;
        ASSERT_EQ(Read(text), 1) << devInf;
        EXPECT_NE(text.find("<Data>DEVICE_INFO</Data>"), std::string::npos) << text;
        EXPECT_NE(agent_.m_strDevInf.find("<Man>Acme</Man>"), std::string::npos) << agent_.m_strDevInf;
    }
}

TEST_F(Transport, DeviceInformationAnnouncingNumberOfChangesKeepsThemOn) {
    // A SyncML 1.2 message with a Put to ./devinf12 and no Final element; the 1.2 device
    // information URI is taken out in the same way.
    const std::string msg =
        "<SyncML xmlns=\"syncml:SYNCML1.2\"><SyncHdr><VerDTD>1.2</VerDTD><MsgID>1</MsgID></SyncHdr><SyncBody><Put>"
        "<CmdID>1</CmdID><Item><Source><LocURI>./devinf12</LocURI></Source><Data><DevInf xmlns=\"syncml:devinf\">"
        "<VerDTD>1.2</VerDTD><SupportNumberOfChanges></SupportNumberOfChanges></DevInf></Data></Item></Put>"
        "</SyncBody></SyncML>";
    host_.incoming.push_back(Encode(msg));
    std::string text;
    ASSERT_EQ(Read(text), 1);
    EXPECT_NE(text.find("<Data>DEVICE_INFO</Data>"), std::string::npos);
    EXPECT_NE(agent_.m_strDevInf.find("SupportNumberOfChanges"), std::string::npos);
    EXPECT_FALSE(agent_.m_bNoNumberOfChanges);
}

// A Get of the device information names "./devinf12" in an item without Data: the message
// is read as it is, and the Data of the Put or Results that follows is the one taken.
TEST_F(Transport, AGetOfTheDeviceInformationIsNotTakenForIt) {
    const std::string get =
        "<Get><CmdID>1</CmdID><Item><Target><LocURI>./devinf12</LocURI></Target></Item></Get>";
    const std::string alert = "<Alert><CmdID>2</CmdID><Data>201</Data></Alert>";
    const std::string put =
        "<Put><CmdID>3</CmdID><Item><Source><LocURI>./devinf12</LocURI></Source><Data><DevInf "
        "xmlns=\"syncml:devinf\"><VerDTD>1.2</VerDTD><Man>Acme</Man></DevInf></Data></Item></Put>";
    for (const bool withPut : {false, true}) {
        SCOPED_TRACE(withPut ? "Get, Alert, Put" : "Get and Alert");
        const std::string msg = "<SyncML xmlns=\"syncml:SYNCML1.2\"><SyncHdr><VerDTD>1.2</VerDTD><MsgID>1</MsgID>"
                                "</SyncHdr><SyncBody>" + get + alert + (withPut ? put : "") + "</SyncBody></SyncML>";
        // Cleared on each pass, so the first pass shows that a bare Get stores nothing, rather
        // than an older document simply being kept.
        agent_.m_strDevInf.clear();
        host_.incoming.push_back(Encode(msg));
        std::string text;
        ASSERT_EQ(Read(text), 1);
        // The Get and the Alert come through unchanged and in order on both passes.
        EXPECT_NE(text.find(get + alert), std::string::npos) << text;
        // Only the pass with the Put has a Data element to replace.
        EXPECT_EQ(text.find("DEVICE_INFO") != std::string::npos, withPut) << text;
        EXPECT_EQ(agent_.m_strDevInf.find("<Man>Acme</Man>") != std::string::npos, withPut);
    }
}

TEST_F(Transport, PackCDataOfWideText) {
    // Wide mode writes each input byte followed by a zero byte inside the CDATA section: 9 bytes
    // of opening, then A, zero, B, zero as 4, then 3 bytes of closing, 16 in all.
    agent_.SetVDataEncodeWideChar();
    unsigned char ab[] = {'A', 'B'};
    int outLen = 0;
    unsigned char* packed = agent_._SyncML_PackCData(ab, 2, outLen);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(packed), static_cast<std::size_t>(outLen)),
              std::string("<![CDATA[A\0B\0]]>", 16));
    delete[] packed;
}

// Item data holding "]]>" through the whole transport of both sides: packed as the PC packs
// it, written, received back (the DS server variant narrows wide text), parsed by the model.
// Plain, wide (UTF-16, where "]]>" may stand across code units) and raw mode give back the
// data; the wire holds it as one opaque.
TEST_F(Transport, DataHoldingTheCDataCloseComesBackWhole) {
    // Each case gets its own agent and host, so no codec setting or queued message carries over to
    // the next case.
    const struct {
        const char* what;
        bool wide;
        bool raw;
        std::string data;
    } cases[] = {
        {"plain", false, false, "a]]>b<c>&amp;]]]>>\xC3\xA9"},
        {"wide, the close inside one character and across two", true, false, "\xE5\xB5\x9D>x]]>\xC3\xA9"},
        {"raw", false, true, "\xFF]]>\xFE<&"},
    };
    for (const auto& c : cases) {
        TransportAgent agent;
        FakeHost host;
        SSyncMLCallBack cb = host.CallBack();
        ASSERT_EQ(agent.SetCallBack(&cb), 1);
        if (c.wide) agent.SetVDataEncodeWideChar();
        if (c.raw) agent.SetRawEncode();
        int packedLen = 0;
        // Owned by unique_ptr<unsigned char[]>, which frees it with delete[], as 402 does by hand.
        std::unique_ptr<unsigned char[]> packed(agent._SyncML_PackCData(
            reinterpret_cast<unsigned char*>(const_cast<char*>(c.data.data())), static_cast<int>(c.data.size()), packedLen));
        ASSERT_NE(packed, nullptr) << c.what;
        std::string doc = "<SyncML xmlns=\"syncml:SYNCML1.1\"><SyncBody><Sync><Add><Item><Data>" +
                          std::string(reinterpret_cast<char*>(packed.get()), static_cast<std::size_t>(packedLen)) +
                          "</Data></Item></Add></Sync></SyncBody></SyncML>";
        // Sent through the server variant, the way the PC side sends item data.
        ASSERT_EQ(agent._WriteMsgVariant(TransportAgent::SYNCML_MSG_DS_SERVER, reinterpret_cast<unsigned char*>(doc.data()),
                                         static_cast<int>(doc.size())), 1) << c.what;
        // One opaque holds the bytes unbroken (UTF-16LE when wide).
        const std::string wire = host.sent.at(0);
        // The seven characters of the wide case, written as UTF-16LE with two bytes each, make the
        // 14 expected bytes; the other cases expect the data bytes unchanged.
        const std::string bytes = c.wide ? std::string("\x5D\x5D\x3E\0x\0]\0]\0>\0\xE9\0", 14) : c.data;
        EXPECT_NE(wire.find(bytes), std::string::npos) << c.what;

        host.incoming.push_back(wire);
        int len = 0;
        unsigned char* buf = agent._PrepareRevBuf(len);
        // Reading back through the server variant narrows wide text again, so all three cases
        // compare against the original data.
        ASSERT_EQ(agent._ReadMsgVariant(TransportAgent::SYNCML_MSG_DS_SERVER, buf, len), 1) << c.what;
        CSyncMLEmtSyncML root;
        // Parsing the received buffer with the message model shows the CDATA close inside the data
        // did not end the item early.
        ASSERT_TRUE(root.Parse(buf, len)) << c.what;
        // The first body command is the Sync, and its first command is the Add that holds the
        // item.
        auto* sync = static_cast<CSyncMLEmtSync*>(root.GetSyncBody()->GetCmd(0));
        ASSERT_NE(sync, nullptr) << c.what;
        CSyncMLEmtItem* item = static_cast<CSyncMLEmtChange*>(sync->GetCmd(0))->GetItem(0);
        int n = 0;
        const char* value = item->m_pData->GetValue(n);
        // n counts one byte beyond the data, so n - 1 bytes are compared.
        EXPECT_EQ(std::string(value, static_cast<std::size_t>(n - 1)), c.data) << c.what;
    }
}

class TransportDumps : public Transport {
protected:
    // The dump counters are the agent's own: every test's fresh agent starts from file number 1.
    void SwitchOn() {
        // Dumps are written only when the marker file exists in the diagnostics folder; creating
        // the folder alone is not enough, as the next test shows.
        std::filesystem::create_directories(syncml::platform::DiagnosticsFolder());
        syncml::test::WriteFile(syncml::platform::DiagnosticsMarkerPath(), "");
    }
    std::string Dump(const std::string& name) {
        return syncml::test::ReadFile(syncml::platform::DiagnosticsFile(name));
    }
};

TEST_F(TransportDumps, NothingIsWrittenWithoutTheMarkerEvenOnFailure) {
    // The folder exists but the marker does not, so a successful send, a failed send and a failed
    // receive all leave the folder empty.
    std::filesystem::create_directories(syncml::platform::DiagnosticsFolder());
    ASSERT_EQ(Write(kDoc), 1);
    host_.sendResult = 0;
    EXPECT_EQ(Write(kDoc), 0);
    std::string text;
    EXPECT_EQ(Read(text), 0);
    EXPECT_TRUE(std::filesystem::is_empty(syncml::platform::DiagnosticsFolder()));
}

TEST_F(TransportDumps, EveryMessageIsDumpedWithoutItsCredentials) {
    SwitchOn();
    const std::string withCred =
        "<SyncML xmlns=\"syncml:SYNCML1.1\"><SyncHdr><VerDTD>1.1</VerDTD><MsgID>1</MsgID><Cred><Meta><Format "
        "xmlns=\"syncml:metinf\">b64</Format></Meta><Data>UEFMT01BUjpaRVBIWVI=</Data></Cred></SyncHdr><SyncBody>"
        "</SyncBody></SyncML>";
    ASSERT_EQ(Write(withCred), 1);
    host_.incoming.push_back(Encode(withCred));
    std::string text;
    ASSERT_EQ(Read(text), 1);
    // A write dumps the XML as binary and as text, plus the encoded bytes; a read dumps what came
    // in; on a fresh agent all of these are numbered 1.
    for (const char* name : {"SyncMLWriteMsg_1.bin", "SyncMLWriteMsg_1.txt", "SyncMLWriteMsgWabXML_1.bin",
                             "SyncMLReadMsg_1.bin", "SyncMLReadMsg_1.txt"}) {
        const std::string dump = Dump(name);
        EXPECT_FALSE(dump.empty()) << name;
        EXPECT_EQ(dump.find("UEFMT01BUjpaRVBIWVI="), std::string::npos) << name;
    }
    // The text dump puts a CR LF between elements.
    EXPECT_NE(Dump("SyncMLWriteMsg_1.txt").find("<SyncHdr>\r\n<VerDTD>"), std::string::npos);
    // The WBXML dump holds exactly the bytes handed to the send callback.
    EXPECT_EQ(Dump("SyncMLWriteMsgWabXML_1.bin").size(), host_.sent.at(0).size());

    host_.sendResult = 0;
    EXPECT_EQ(Write(kDoc), 0);
    // A failed send writes a log line that names the send callback.
    EXPECT_NE(Dump("Agent.log").find("ERROR (CSyncMLAgent::WriteMsg) : m_callBack.m_pSendCallBack"),
              std::string::npos);
    // The only queued message was consumed at 487, so the receive callback fails and logs as well.
    EXPECT_EQ(Read(text), 0);
    EXPECT_NE(Dump("Agent.log").find("ERROR (CSyncMLAgent::ReadMsg) : m_callBack.m_pReceCallBack"),
              std::string::npos);
}

// A phone's XML may spell the credential elements otherwise than the
// library does; the dumps of what it sent still hold no secret.
TEST_F(TransportDumps, CredentialsInOtherSpellingsStayOutOfTheDumps) {
    SwitchOn();
    agent_.SetXMLCodec();
    // Three spellings: spaces inside tags together with single quotes, an upper-case namespace
    // with a tab before an attribute, and a prefixed namespace with the credential data inside
    // CDATA.
    const char* const spellings[] = {
        "<Cred ><Meta><Type xmlns='syncml:metinf'>syncml:auth-basic</Type></Meta><Data >U0VDUkVUMQ==</Data ></Cred >",
        "<Cred xmlns=\"SYNCML:SYNCML1.1\"><Data\tenc=\"b64\">U0VDUkVUMQ==</Data></Cred>",
        "<p:Cred xmlns:p=\"syncml:SYNCML1.1\"><p:Data><![CDATA[U0VDUkVUMQ==]]></p:Data></p:Cred>",
    };
    for (const char* cred : spellings) {
        SCOPED_TRACE(cred);
        // Counters go back to 1 on each pass, so every spelling's dumps land under the file names
        // the loop reads.
        syncml::engine::Access::Env(agent_).ResetDumpCounters();
        host_.incoming.push_back(std::string("<SyncML xmlns=\"syncml:SYNCML1.1\"><SyncHdr><VerDTD>1.1</VerDTD>"
                                             "<MsgID>1</MsgID>") + cred + "</SyncHdr><SyncBody></SyncBody></SyncML>");
        std::string text;
        ASSERT_EQ(Read(text), 1);
        for (const char* name : {"SyncMLReadMsg_1.bin", "SyncMLReadMsg_1.txt"}) {
            const std::string dump = Dump(name);
            EXPECT_FALSE(dump.empty()) << name;
            EXPECT_EQ(dump.find("U0VDUkVUMQ=="), std::string::npos) << name << ": " << dump;
        }
    }
}

TEST_F(TransportDumps, TheServerVariantUsesItsOwnNames) {
    SwitchOn();
    std::string doc = kDoc;
    ASSERT_EQ(agent_._WriteMsgVariant(TransportAgent::SYNCML_MSG_DS_SERVER, reinterpret_cast<unsigned char*>(doc.data()),
                                      static_cast<int>(doc.size())), 1);
    // The server variant dumps under the Write_Msg names instead of the SyncMLWriteMsg ones.
    EXPECT_FALSE(Dump("Write_Msg_1.bin").empty());
    EXPECT_FALSE(Dump("Write_Msg_WBXML_1.bin").empty());
    std::string text;
    // No message is queued, so this read fails, and its log line names CDS_Server_Agent.
    EXPECT_EQ(Read(text, TransportAgent::SYNCML_MSG_DS_SERVER), 0);
    EXPECT_NE(Dump("Agent.log").find("ERROR (CDS_Server_Agent::ReadMsg) : m_callBack.m_pReceCallBack"),
              std::string::npos);
}

}  // namespace
