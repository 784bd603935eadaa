// SanPushPhone: the simulated phone's reception of a server alerted
// notification. It stands in front of a SimulatedPhone's callbacks: a message
// sent with content type "application/vnd.syncml.ds.notification" is decoded
// as a notification package, must name one of the phone's datastores in its
// first sync, and makes the phone open its session for that datastore, as a
// phone does when alerted; every other transfer goes to the phone unchanged.
//
// Use:
//   SimulatedPhone phone(config);  phone.AddDatastore("./Messages", ...);
//   SanPushPhone push(phone);
//   SSyncMLCallBack cb = push.CallBack();   // hand it to the agent
//   agent.SyncWriteMessage();               // the agent pushes, then the phone's session runs
//   push.Pushes();  phone.SessionComplete();
//
// Both objects must outlive every use of the callback record. Nothing throws.
#pragma once

#include <string>
#include <vector>

#include "phone_sim.h"
#include "syncml/callback.h"

namespace syncml::sim {

struct SanPushRecord {
    std::string bytes;        // the package as it arrived
    std::string contentType;  // as the agent labelled it
    bool decoded = false;     // it is a well-formed notification package
    int version = 0;          // 10, 11 or 12 when decoded
    std::string serverId;     // the server identifier
    int syncs = 0;            // number of sync items
    std::string datastore;    // the first sync's datastore URI
    int syncType = -1;        // the first sync's alert code
    int contentTypeCode = -1; // the first sync's content-type code
    bool sessionBegun = false;  // the phone opened its session in answer
    int sessionMessagesBefore = 0;  // messages of a running session that travelled before it
};

class SanPushPhone {
public:
    explicit SanPushPhone(SimulatedPhone& phone) : m_phone(phone) {}
    SanPushPhone(const SanPushPhone&) = delete;
    SanPushPhone& operator=(const SanPushPhone&) = delete;

    // The phone's callback record with the send callback taking notifications.
    SSyncMLCallBack CallBack();
    // Every notification received, in order.
    const std::vector<SanPushRecord>& Pushes() const { return m_pushes; }
    // What was wrong with a notification (undecodable, unknown datastore).
    const std::vector<std::string>& Problems() const { return m_problems; }

    static int Send(void* param, unsigned char* data, int len, const char* contentType);

private:
    SimulatedPhone& m_phone;
    std::vector<SanPushRecord> m_pushes;
    std::vector<std::string> m_problems;
};

}  // namespace syncml::sim
