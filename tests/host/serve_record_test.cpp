// What serve hands its session history: every ended session's phone and
// datastores, and a failure's reason in words (a shutdown named as such).
#include <gtest/gtest.h>

#include <httplib.h>

#include <future>
#include <string>
#include <vector>

#include "host/http_phone.h"
#include "phone_sim.h"
#include "serve_fixture.h"

namespace {

using syncml::host::ServedDatastore;
using syncml::sim::SimulatedPhone;
using syncml::test::Drive;

// What the sessionEnded callback was given: names, errors and ok run in parallel, one entry per
// served datastore, so index i refers to the same datastore in each.
struct Ended {
    std::string device;
    std::vector<std::string> names, errors;
    std::vector<bool> ok;
};

class ServeRecord : public syncml::test::ServeFixture {
protected:
    void StartRecording() {
        // Set before Start(), which builds the server from config_.
        config_.sessionEnded = [this](const std::string& device, const std::vector<ServedDatastore>& served) {
            Ended e{device, {}, {}, {}};
            for (const ServedDatastore& s : served) {
                // A served entry with no datastore is recorded as "-".
                e.names.push_back(s.datastore ? s.datastore->name : "-");
                e.errors.push_back(s.error);
                e.ok.push_back(s.ok);
            }
            // A std::promise takes one value; a second ended session would throw
            // std::future_error, so each test expects exactly one.
            ended_.set_value(e);
        };
        Start();
        client_ = std::make_unique<httplib::Client>("127.0.0.1", Port());
        client_->set_read_timeout(30, 0);
    }

    std::promise<Ended> ended_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(ServeRecord, AnEndedSessionIsHandedOverWithItsDatastores) {
    StartRecording();
    SimulatedPhone phone;
    phone.AddDatastore("./notes", "text/plain", "1.0").Add("buy milk");
    ASSERT_TRUE(phone.BeginPhoneSession("./notes", "./Notes"));
    Drive(phone, *client_);
    ASSERT_TRUE(phone.SessionComplete());
    // Blocks until the server's callback runs, which may come after the phone already sees its
    // session complete.
    const Ended e = ended_.get_future().get();
    EXPECT_EQ(e.device, phone.Config().deviceId);
    EXPECT_EQ(e.names, std::vector<std::string>{"notes"});
    EXPECT_EQ(e.ok, std::vector<bool>{true});
}

TEST_F(ServeRecord, AShutdownDuringASessionIsNamedAsSuch) {
    StartRecording();
    SimulatedPhone phone;
    phone.AddDatastore("./notes", "text/plain", "1.0").Add("buy milk");
    ASSERT_TRUE(phone.BeginPhoneSession("./notes", "./Notes"));
    Drive(phone, *client_, 1);  // the phone sends its first message only; the session waits for the next
    // The session still waits for the phone's next message, so stopping ends it with a failure
    // whose reason names the shutdown.
    server_->Stop();
    const Ended e = ended_.get_future().get();
    ASSERT_EQ(e.errors.size(), 1u);
    EXPECT_FALSE(e.ok[0]);
    EXPECT_EQ(e.errors[0], "serve was shut down during the session");
    // The log is read only after Run has returned.
    runner_.wait();
    bool logged = false;
    // Any single line holding the text suffices.
    for (const std::string& line : Log()) logged |= line.find("result=failed(serve was shut down") != std::string::npos;
    EXPECT_TRUE(logged) << ::testing::PrintToString(Log());
}

}  // namespace
