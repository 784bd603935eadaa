// `serve` end to end: a SyncServer on a free port of 127.0.0.1 and an HTTP
// client (cpp-httplib) that carries the simulated phone's messages to it and
// its answers back. Covers whole sessions in both codecs, the datastore
// names, an unknown datastore, a phone that stops answering (and a phone that
// asks meanwhile), and --once.
#include <gtest/gtest.h>

#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "core/http/sync_peek.h"
#include "core/http/sync_server.h"
#include "host/http_phone.h"
#include "phone_sim.h"
#include "run_tool.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using syncml::host::DatastoreForUri;
using syncml::host::ServeConfig;
using syncml::host::SyncServer;
using syncml::sim::Codec;
using syncml::sim::SimulatedPhone;
using syncml::test::Drive;
using syncml::test::Exchange;
using syncml::test::ReadFile;
using syncml::test::WriteFile;

const std::string kPcCard = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lovelace;Ada\r\nEND:VCARD\r\n";
const std::string kPhoneCard = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Moreau;Lucie\r\nEND:VCARD\r\n";

class Serve : public ::testing::Test {
protected:
    fs::path Data() const { return home_.root() / "pc"; }

    void SetUp() override { fs::create_directories(Data() / "contacts"); }

    void Start(bool once = false, std::chrono::milliseconds idle = 10s) {
        ServeConfig config;
        config.data = Data();
        config.port = 0;
        config.once = once;
        config.idleTimeout = idle;
        config.user = user_;
        config.password = password_;
        config.auth = auth_;
        config.log = [this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            log_.push_back(line);
        };
        server_ = std::make_unique<SyncServer>(config);
        std::string error;
        ASSERT_TRUE(server_->Bind(error)) << error;
        runner_ = std::async(std::launch::async, [this] { server_->Run(); });
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
        client_->set_read_timeout(30, 0);
    }

    void TearDown() override {
        if (server_) {
            server_->Stop();
            runner_.wait();
            server_.reset();
        }
    }

    std::vector<std::string> Log() {
        std::lock_guard lock(logMutex_);
        return log_;
    }

    bool WaitForLog(const std::string& text, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            for (const auto& line : Log()) {
                if (line.find(text) != std::string::npos) return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    std::vector<std::string> FileContents(const std::string& folder) const {
        std::vector<std::string> contents;
        for (const auto& e : fs::directory_iterator(Data() / folder)) contents.push_back(ReadFile(e.path()));
        std::sort(contents.begin(), contents.end());
        return contents;
    }

    static bool Has(const syncml::sim::Datastore& d, const std::string& text) {
        for (const auto& [uid, data] : d.items) {
            if (data.find(text) != std::string::npos) return true;
        }
        return false;
    }

    syncml::test::TempHome home_;
    std::string user_, password_;  // the credentials the server expects (empty: none)
    int auth_ = 0;
    std::unique_ptr<SyncServer> server_;
    std::future<void> runner_;
    std::unique_ptr<httplib::Client> client_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

class ServeCodec : public Serve, public ::testing::WithParamInterface<Codec> {};

TEST_P(ServeCodec, WholeSessionsOverHttpAreSlowThenIncremental) {
    WriteFile(Data() / "contacts" / "ada.vcf", kPcCard);
    Start();
    SimulatedPhone phone;
    phone.Config().codec = GetParam();
    auto& contacts = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    contacts.Add(kPhoneCard);

    // First session: slow; the phone's card becomes a file, the PC's own card
    // goes to the phone in the same session.
    ASSERT_TRUE(phone.BeginPhoneSession("./contacts"));
    Exchange first = Drive(phone, *client_);
    EXPECT_TRUE(phone.SessionComplete()) << ::testing::PrintToString(phone.Log().problems);
    EXPECT_TRUE(first.closingAcknowledged);
    ASSERT_TRUE(WaitForLog("mode=slow result=ok sent=1 received=1", 5s)) << ::testing::PrintToString(Log());
    EXPECT_EQ(FileContents("contacts").size(), 2u) << ::testing::PrintToString(FileContents("contacts"))
                                                   << ReadFile(Data() / ".syncml-host" / "contacts.index");
    EXPECT_TRUE(Has(contacts, "Lovelace"));
    EXPECT_EQ(contacts.items.size(), 2u);

    // Second session: both sides are in step; nothing moves.
    ASSERT_TRUE(phone.BeginPhoneSession("./contacts"));
    Drive(phone, *client_);
    EXPECT_TRUE(phone.SessionComplete());
    EXPECT_EQ(contacts.items.size(), 2u);

    // A change on the phone arrives as a file change; a change on the PC reaches the phone.
    ASSERT_TRUE(WaitForLog("mode=two-way result=ok sent=0 received=0", 5s)) << ::testing::PrintToString(Log());
    const std::string phoneUid = contacts.items.begin()->first;
    std::string phoneCard = contacts.items.begin()->second;
    contacts.Replace(phoneUid, phoneCard.insert(phoneCard.rfind("END:VCARD"), "NOTE:changed on the phone\r\n"));
    std::string ada = ReadFile(Data() / "contacts" / "ada.vcf");
    WriteFile(Data() / "contacts" / "ada.vcf", ada.insert(ada.size() - 11, "TEL:+44 1\r\n"));
    ASSERT_TRUE(phone.BeginPhoneSession("./contacts"));
    Drive(phone, *client_);
    EXPECT_TRUE(phone.SessionComplete());
    EXPECT_TRUE(Has(contacts, "TEL:+44 1"));
    // The folder is written.
    ASSERT_TRUE(WaitForLog("mode=two-way result=ok sent=1 received=1", 5s)) << ::testing::PrintToString(Log());
    bool changed = false;
    for (const auto& c : FileContents("contacts")) changed |= c.find("changed on the phone") != std::string::npos;
    EXPECT_TRUE(changed);
    const auto log = Log();
    ASSERT_EQ(log.size(), 3u);
    for (const char* field : {"peer=127.0.0.1 IMEI:", "datastore=contacts", "mode=two-way", "result=ok", "sent=1",
                              "received=1", "deleted=0", "messages=", "bytes=", "duration="})
        EXPECT_NE(log[2].find(field), std::string::npos) << field << " in " << log[2];
}

INSTANTIATE_TEST_SUITE_P(Codecs, ServeCodec, ::testing::Values(Codec::Wbxml, Codec::Xml),
                         [](const auto& info) { return info.param == Codec::Xml ? "Xml" : "Wbxml"; });

// With credentials configured, a phone with a wrong password is refused and changes nothing on
// either side; the right password syncs (MD5 after one challenge, answered in the same session
// or, as some clients do, by starting over with a new SessionID), and the server hands the
// nonce on, so that the phone's next session is accepted at once.
TEST_P(ServeCodec, CredentialsAreCheckedAndARefusedPhoneChangesNothing) {
    WriteFile(Data() / "contacts" / "ada.vcf", kPcCard);
    user_ = "guest";
    password_ = "s3cret";
    Start();
    SimulatedPhone phone;
    phone.Config().codec = GetParam();
    phone.Config().user = "guest";
    auto& contacts = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    contacts.Add(kPhoneCard);
    auto headerCodes = [&phone] {
        std::vector<int> codes;
        for (const auto& s : phone.Log().statusesReceived) {
            if (s.cmd == "SyncHdr") codes.push_back(s.code);
        }
        return codes;
    };

    // After each session: the codes for the phone's header, and the cards in the folder and on the phone.
    struct Step {
        const char* password;
        syncml::sim::Credentials kind;
        std::vector<int> codes;
        bool newSession;  // the phone answers a challenge with a new SessionID
        bool ok;
        std::size_t files, phoneItems;
    };
    const Step steps[] = {
        // Basic in clear is not taken: the phone is challenged to MD5, which it answers wrongly too.
        {"wrong", syncml::sim::Credentials::Basic, {401, 401}, false, false, 1, 1},
        {"s3cret", syncml::sim::Credentials::Md5, {212}, true, true, 2, 2},  // the nonce of that challenge
        {"s3cret", syncml::sim::Credentials::Md5, {212}, false, true, 2, 2},      // the nonce was handed on
        {"wrong", syncml::sim::Credentials::Md5, {401, 401}, false, false, 2, 2},
        {"wrong", syncml::sim::Credentials::Md5, {401, 401}, true, false, 2, 2},
        // The nonce of the last challenge was handed on too: the right password is accepted at once.
        {"s3cret", syncml::sim::Credentials::Md5, {212}, false, true, 2, 2},
    };
    std::size_t seen = 0;  // log lines of the earlier steps
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(std::to_string(i) + ": " + step.password +
                     (step.kind == syncml::sim::Credentials::Md5 ? " MD5" : " Basic"));
        phone.Config().password = step.password;
        phone.Config().credentials = step.kind;
        phone.Config().challengeNewSession = step.newSession;
        ASSERT_TRUE(phone.BeginPhoneSession("./contacts"));
        Drive(phone, *client_);
        const std::vector<int> codes = headerCodes();
        ASSERT_GE(codes.size(), step.codes.size());
        EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + step.codes.size()), step.codes);
        if (!step.ok) {
            EXPECT_EQ(codes.size(), step.codes.size());
        }
        EXPECT_EQ(phone.SessionComplete(), step.ok) << ::testing::PrintToString(phone.Log().problems);
        // A refused try logs a line at once (no session starts for it); a session logs
        // its line once the folder is written.
        const auto end = std::chrono::steady_clock::now() + 5s;
        const auto done = [&] {
            const auto log = Log();
            return log.size() > seen && (step.ok ? log.back().find("result=ok") != std::string::npos
                                                 : log.back().find("result=refused") != std::string::npos ||
                                                       log.back().find("result=challenged") != std::string::npos);
        };
        while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
        const auto log = Log();
        ASSERT_TRUE(done()) << ::testing::PrintToString(log);
        for (std::size_t line = seen; line < log.size(); ++line) {
            const bool last = line + 1 == log.size();
            const bool ok = log[line].find("result=ok") != std::string::npos;
            const bool refused = log[line].find("result=refused(") != std::string::npos ||
                                 log[line].find("result=challenged(") != std::string::npos;
            EXPECT_TRUE(step.ok && last ? ok : refused) << log[line];
            EXPECT_EQ(log[line].find("s3cret"), std::string::npos) << log[line];
        }
        seen = log.size();
        EXPECT_EQ(FileContents("contacts").size(), step.files);
        EXPECT_EQ(contacts.items.size(), step.phoneItems);
    }
    EXPECT_TRUE(Has(contacts, "Lovelace"));
    EXPECT_TRUE(Has(contacts, "Moreau"));
}

// Replaces every `from` in text with `to`.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
}

// XML written the way other clients write it: an XML declaration, the root's
// namespace in capitals, namespaces quoted with '. The sessions run as with
// the library's spelling, anchors included (the second session is incremental).
TEST_F(Serve, XmlInAnotherSpellingIsUnderstood) {
    WriteFile(Data() / "contacts" / "ada.vcf", kPcCard);
    Start();
    SimulatedPhone phone;
    phone.Config().codec = Codec::Xml;
    auto& contacts = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    contacts.Add(kPhoneCard);
    const auto respell = [](std::string xml) {
        xml = ReplaceAll(xml, "<SyncML xmlns=\"syncml:SYNCML1.1\">",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SyncML xmlns='SYNCML:SYNCML1.1'>");
        return ReplaceAll(xml, "xmlns=\"syncml:metinf\"", "xmlns='syncml:metinf'");
    };
    ASSERT_TRUE(phone.BeginPhoneSession("./contacts"));
    Drive(phone, *client_, 0, respell);
    EXPECT_TRUE(phone.SessionComplete()) << ::testing::PrintToString(phone.Log().problems);
    ASSERT_TRUE(WaitForLog("mode=slow result=ok sent=1 received=1", 5s)) << ::testing::PrintToString(Log());
    EXPECT_TRUE(Has(contacts, "Lovelace"));
    ASSERT_TRUE(phone.BeginPhoneSession("./contacts"));
    Drive(phone, *client_, 0, respell);
    EXPECT_TRUE(phone.SessionComplete());
    ASSERT_TRUE(WaitForLog("mode=two-way result=ok sent=0 received=0", 5s)) << ::testing::PrintToString(Log());
    EXPECT_EQ(contacts.items.size(), 2u);
}

// A phone that starts its next session under the SessionID of the last one
// (as a client killed mid-session does) gets a new session, not the answer to
// a late closing message.
TEST_F(Serve, FirstMessageUnderAnEndedSessionIdOpensANewSession) {
    WriteFile(Data() / "contacts" / "ada.vcf", kPcCard);
    Start();
    SimulatedPhone phone;
    auto& contacts = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    contacts.Add(kPhoneCard);
    phone.Config().codec = Codec::Xml;
    const auto sameSession = [](std::string xml) {
        const std::size_t open = xml.find("<SessionID>");
        const std::size_t close = xml.find("</SessionID>");
        if (open != std::string::npos && close != std::string::npos) xml.replace(open + 11, close - open - 11, "77");
        return xml;
    };
    for (int session = 0; session < 2; ++session) {
        ASSERT_TRUE(phone.BeginPhoneSession("./contacts"));
        const Exchange ex = Drive(phone, *client_, 0, sameSession);
        EXPECT_TRUE(phone.SessionComplete()) << session << ::testing::PrintToString(phone.Log().problems);
        EXPECT_TRUE(ex.closingAcknowledged) << session << ::testing::PrintToString(ex.httpStatus);
    }
    ASSERT_TRUE(WaitForLog("mode=two-way result=ok", 5s)) << ::testing::PrintToString(Log());
    EXPECT_TRUE(Has(contacts, "Lovelace"));
    EXPECT_EQ(contacts.items.size(), 2u);
}

TEST(ServeNames, DatastoreNamesPhonesUseAreKnownOthersAreNot) {
    const std::pair<const char*, const char*> known[] = {
        {"contacts", "contacts"}, {"./contacts", "contacts"}, {"./Contacts", "contacts"}, {"ADDRESSBOOK", "contacts"},
        {"card", "contacts"},     {"./contact", "contacts"},  {"calendar", "calendar"},   {"./cal", "calendar"},
        {"event", "calendar"},    {"todo", "tasks"},          {"./Tasks", "tasks"},       {"task", "tasks"},
        {"memo", "notes"},        {"./note", "notes"},        {"notes", "notes"},         {"bookmarks", "bookmarks"},
        {"./SMS", "sms"},         {"mms", "mms"},
    };
    for (const auto& [uri, name] : known) {
        const auto* d = DatastoreForUri(uri);
        ASSERT_NE(d, nullptr) << uri;
        EXPECT_STREQ(d->name, name) << uri;
    }
    for (const char* uri : {"", "./", "contacts2", "./contacts/x", "../contacts", ".//contacts", "files", " cal"})
        EXPECT_EQ(DatastoreForUri(uri), nullptr) << uri;
}

TEST_F(Serve, UnknownDatastoreIsRefusedWithStatus404) {
    Start();
    for (Codec codec : {Codec::Wbxml, Codec::Xml}) {
        SimulatedPhone phone;
        phone.Config().codec = codec;
        phone.AddDatastore("./photos", "image/jpeg", "1.0");
        ASSERT_TRUE(phone.BeginPhoneSession("./photos"));
        Exchange ex = Drive(phone, *client_);
        ASSERT_FALSE(ex.httpStatus.empty());
        if (ex.httpStatus[0] != 200) ADD_FAILURE() << ::testing::PrintToString(phone.Log().messages.back().xml);
        EXPECT_EQ(ex.httpStatus[0], 200);
        bool refused = false;
        for (const auto& s : phone.Log().statusesReceived) refused |= s.cmd == "Alert" && s.code == 404;
        EXPECT_TRUE(refused) << ::testing::PrintToString(phone.Log().problems);
        EXPECT_FALSE(phone.SessionComplete());
    }
    EXPECT_TRUE(WaitForLog("datastore=./photos result=refused(unknown datastore)", 1s));
    EXPECT_FALSE(fs::exists(Data() / "photos"));
    // Not SyncML at all: HTTP 400, saying what is wrong and where.
    const struct {
        std::string body;
        const char* contentType;
        const char* why;
    } broken[] = {
        {"hello", "application/vnd.syncml+xml", "no element"},
        {"<SyncML><SyncHdr><MsgID>1</MsgID><SessionID>", "application/vnd.syncml+xml", "not closed: <SyncHdr"},
        {"<SyncML><SyncHdr></SyncHdr><SyncBody/></SyncML>", "application/vnd.syncml+xml", "the header has no MsgID"},
        {std::string("\x02\x9f\x53\x6a\x00\x6d\x6c", 7), "application/vnd.syncml+wbxml",
         "the WBXML message cannot be decoded: "},
    };
    for (const auto& b : broken) {
        SCOPED_TRACE(b.why);
        auto res = client_->Post("/sync", b.body, b.contentType);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
        EXPECT_NE(res->body.find(b.why), std::string::npos) << res->body;
    }
}

// A first message whose first Alert names a datastore the PC does not have
// still opens a session for the datastores it has; the unknown one gets 404.
TEST_F(Serve, UnknownDatastoreBesideKnownOnesIsAnswered404) {
    Start();
    const std::string first =
        "<SyncML xmlns='syncml:SYNCML1.2'><SyncHdr><VerDTD>1.2</VerDTD><VerProto>SyncML/1.2</VerProto>"
        "<SessionID>3</SessionID><MsgID>1</MsgID><Target><LocURI>http://pc/sync</LocURI></Target>"
        "<Source><LocURI>IMEI:5</LocURI></Source></SyncHdr><SyncBody>"
        "<Alert><CmdID>1</CmdID><Data>201</Data><Item><Target><LocURI>photos</LocURI></Target>"
        "<Source><LocURI>./photos</LocURI></Source><Meta><Anchor xmlns='syncml:metinf'><Next>1</Next></Anchor></Meta></Item></Alert>"
        "<Alert><CmdID>2</CmdID><Data>201</Data><Item><Target><LocURI>contacts</LocURI></Target>"
        "<Source><LocURI>./c</LocURI></Source><Meta><Anchor xmlns='syncml:metinf'><Next>1</Next></Anchor></Meta></Item></Alert>"
        "<Final/></SyncBody></SyncML>";
    auto res = client_->Post("/sync", first, "application/vnd.syncml+xml");
    ASSERT_TRUE(res && res->status == 200);
    EXPECT_NE(res->body.find("<CmdRef>1</CmdRef><Cmd>Alert</Cmd><TargetRef>photos</TargetRef><SourceRef>./photos</SourceRef><Data>404</Data>"),
              std::string::npos) << res->body;
    EXPECT_NE(res->body.find("<CmdRef>2</CmdRef><Cmd>Alert</Cmd><TargetRef>contacts</TargetRef>"), std::string::npos) << res->body;
    EXPECT_NE(res->body.find("<RespURI>"), std::string::npos) << res->body;  // a session runs
}

// A phone that sends a message again (its answer was lost on the way) gets the
// same answer; the session sees each message once and nothing is stored twice.
TEST_F(Serve, RepeatedMessageGetsTheSameAnswer) {
    WriteFile(Data() / "contacts" / "ada.vcf", kPcCard);
    Start();
    SimulatedPhone phone;
    phone.AddDatastore("./contacts", "text/x-vcard", "2.1").Add(kPhoneCard);
    for (int session = 0; session < 2; ++session) {
        ASSERT_TRUE(phone.BeginPhoneSession("./contacts"));
        const char* type = syncml::sim::ContentTypeOf(phone.Config().codec);
        std::string path = "/sync";
        int repeated = 0;
        for (int i = 0; i < 40; ++i) {
            std::vector<unsigned char> buf(1 << 20);
            int len = static_cast<int>(buf.size());
            ASSERT_TRUE(SimulatedPhone::Receive(&phone, buf.data(), &len, type));
            const bool closing = phone.SessionComplete();
            const std::string body(reinterpret_cast<char*>(buf.data()), static_cast<std::size_t>(len));
            auto res = client_->Post(path.c_str(), body, type);
            ASSERT_TRUE(res && res->status == 200) << (res ? res->body : "no answer");
            if (closing) break;
            if (path != "/sync") {
                auto again = client_->Post(path.c_str(), body, type);
                ASSERT_TRUE(again && again->status == 200);
                EXPECT_EQ(again->body, res->body) << "message " << i;
                ++repeated;
            }
            path = syncml::test::NextPath(res->body, path);
            SimulatedPhone::Send(&phone, reinterpret_cast<unsigned char*>(res->body.data()), static_cast<int>(res->body.size()), type);
        }
        EXPECT_TRUE(phone.SessionComplete()) << ::testing::PrintToString(phone.Log().problems);
        EXPECT_GT(repeated, 0);
    }
    ASSERT_TRUE(WaitForLog("mode=two-way result=ok", 5s)) << ::testing::PrintToString(Log());
    EXPECT_EQ(FileContents("contacts").size(), 2u);
    EXPECT_EQ(phone.FindDatastore("./contacts")->items.size(), 2u);
}

TEST_F(Serve, SilentPhoneEndsItsSessionStorePreservedServerGoesOn) {
    WriteFile(Data() / "contacts" / "ada.vcf", kPcCard);
    Start(false, 400ms);
    SimulatedPhone phone;
    auto& contacts = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    contacts.Add(kPhoneCard);
    for (int i = 0; i < 2; ++i) {  // in step: the PC's card on the phone, the phone's on the PC
        ASSERT_TRUE(phone.BeginPhoneSession("./contacts"));
        Exchange ex = Drive(phone, *client_);
        ASSERT_TRUE(phone.SessionComplete()) << i << ::testing::PrintToString(ex.httpStatus)
                                             << ::testing::PrintToString(phone.Log().problems)
                                             << ::testing::PrintToString(Log());
    }
    ASSERT_TRUE(WaitForLog("mode=two-way result=ok", 5s));
    const std::string index = ReadFile(Data() / ".syncml-host" / "contacts.index");

    // The phone sends a change and falls silent after its first message.
    contacts.Add("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Okafor;Chidi\r\nEND:VCARD\r\n");
    ASSERT_TRUE(phone.BeginPhoneSession("./contacts"));
    Drive(phone, *client_, 1);
    // Meanwhile another phone is told that the server is busy.
    SimulatedPhone other;
    other.Config().deviceId = "IMEI:2";
    other.AddDatastore("./calendar", "text/x-vcalendar", "1.0");
    ASSERT_TRUE(other.BeginPhoneSession("./calendar"));
    Drive(other, *client_);
    bool busy = false;
    for (const auto& s : other.Log().statusesReceived) busy |= s.cmd == "Alert" && s.code == 503;
    EXPECT_TRUE(busy);

    ASSERT_TRUE(WaitForLog("result=failed(the phone stopped answering", 5s)) << ::testing::PrintToString(Log());
    EXPECT_EQ(ReadFile(Data() / ".syncml-host" / "contacts.index"), index);
    EXPECT_EQ(FileContents("contacts").size(), 2u);

    // The server goes on: the phone's next session is incremental and brings the change.
    ASSERT_TRUE(phone.BeginPhoneSession("./contacts"));
    Drive(phone, *client_);
    EXPECT_TRUE(phone.SessionComplete());
    ASSERT_TRUE(WaitForLog("mode=two-way result=ok sent=0 received=1", 5s)) << ::testing::PrintToString(Log());
    EXPECT_EQ(FileContents("contacts").size(), 3u);
    EXPECT_EQ(contacts.items.size(), 3u);
}

TEST_F(Serve, OnceStopsAfterOneSession) {
    Start(true);
    SimulatedPhone phone;
    phone.AddDatastore("./calendar", "text/x-vcalendar", "1.0")
        .Add("BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY:x\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    ASSERT_TRUE(phone.BeginPhoneSession("./calendar"));
    Exchange ex = Drive(phone, *client_);
    EXPECT_TRUE(ex.closingAcknowledged);
    ASSERT_EQ(runner_.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(server_->SessionsEnded(), 1);
    EXPECT_EQ(FileContents("calendar").size(), 1u);
    auto res = client_->Post("/sync", "x", "application/vnd.syncml+xml");
    EXPECT_FALSE(res);  // nobody listens any more
}

}  // namespace

namespace {

// The built tool: `serve --port 0` prints its port, serves a phone session,
// logs it and exits 0 after it with --once, else on SIGINT. The --once run
// also requires MD5 credentials, with the password read from a file.
class ServeTool : public ::testing::TestWithParam<bool> {};

TEST_P(ServeTool, ServesThroughTheCommandLineAndStops) {
    const bool once = GetParam();
    syncml::test::TempHome home;
    const fs::path err = home.root() / "serve-stderr";
    const fs::path secret = home.root() / "password";
    WriteFile(secret, "Pa55-w0rd\r\nsecond line\n");
    const std::string credentials = " --user guest --password-file '" + secret.string() + "' --auth md5";
    const std::string cmd = "echo $$; exec '" + std::string(SYNCML_HOST_EXE) + "' serve --data '" +
                            (home.root() / "pc").string() + "' --port 0 --timeout 5" +
                            (once ? " --once" + credentials : "") + " 2>'" + err.string() + "' </dev/null";
    FILE* tool = popen(cmd.c_str(), "r");
    ASSERT_NE(tool, nullptr);
    int pid = 0;
    // Whatever happens, the tool does not outlive the test.
    struct Reaper {
        FILE*& tool;
        int& pid;
        ~Reaper() {
            if (pid > 0) kill(pid, SIGKILL);
            if (tool != nullptr) pclose(tool);
        }
    } reaper{tool, pid};
    ASSERT_EQ(std::fscanf(tool, "%d", &pid), 1);
    int port = 0;
    for (int i = 0; i < 200 && port == 0; ++i) {
        const std::string text = ReadFile(err);
        const auto at = text.find("listening on http://127.0.0.1:");
        if (at != std::string::npos) port = std::atoi(text.c_str() + at + 30);
        else std::this_thread::sleep_for(25ms);
    }
    ASSERT_GT(port, 0) << ReadFile(err);

    httplib::Client client("127.0.0.1", port);
    SimulatedPhone phone;
    if (once) {
        phone.Config().user = "guest";
        phone.Config().password = "Pa55-w0rd";
        phone.Config().credentials = syncml::sim::Credentials::Md5;
    }
    phone.AddDatastore("./notes", "text/plain", "1.0").Add("buy milk");
    ASSERT_TRUE(phone.BeginPhoneSession("./notes", "./Notes"));
    Drive(phone, client);
    EXPECT_TRUE(phone.SessionComplete()) << ::testing::PrintToString(phone.Log().problems);
    EXPECT_EQ(phone.Log().challenges.size(), once ? 1u : 0u);

    if (!once) {  // without --once the server runs until told to stop
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(kill(pid, 0), 0) << "the server ended by itself";
        kill(pid, SIGINT);
    }
    auto exited = std::async(std::launch::async, [&tool] {
        const int status = pclose(tool);
        tool = nullptr;
        return status;
    });
    if (exited.wait_for(10s) != std::future_status::ready) {
        kill(pid, SIGKILL);
        pid = 0;
        exited.wait();
        FAIL() << "serve did not stop";
    }
    pid = 0;
    const int status = exited.get();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string log = ReadFile(err);
    EXPECT_NE(log.find("datastore=notes mode=slow result=ok"), std::string::npos) << log;
    EXPECT_EQ(log.find("credentials of user guest required (md5)") != std::string::npos, once) << log;
    EXPECT_EQ(log.find("Pa55"), std::string::npos) << log;
    EXPECT_EQ(ReadFile(*fs::directory_iterator(home.root() / "pc" / "notes")), "buy milk");
    // The session is in the folder's history.
    const auto history = syncml::host::test::RunTool(home.root(), "sessions --json --data '" +
                                                                      (home.root() / "pc").string() + "'");
    EXPECT_NE(history.out.find("\"command\": \"serve\""), std::string::npos) << history.out << history.err;
    EXPECT_NE(history.out.find("\"name\": \"notes\""), std::string::npos) << history.out;
}

INSTANTIATE_TEST_SUITE_P(Stop, ServeTool, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Once" : "OnSigint"; });

}  // namespace
