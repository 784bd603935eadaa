// SanPushPhone: decodes a notification push and opens the phone's session.
#include "san_push.h"

#include <cstring>

#include "syncml/san.h"

namespace syncml::sim {

namespace {
// Sits between a sync agent and a SimulatedPhone. CallBack hands out the phone's callback record
// rewired to this object. Send diverts transfers labelled with the notification content type and
// forwards every other transfer to the phone. A notification is decoded, and its first sync's
// datastore is looked up on the phone; when the phone has it, the phone begins its session for
// that datastore. Each push is appended to the pushes list, and each decoding or lookup failure to
// the problems list.
constexpr const char* kNotificationType = "application/vnd.syncml.ds.notification";
}

// The param pointer now points at this object, so the phone's own receive, progress and abort
// callbacks are wrapped in captureless lambdas that recover m_phone from it.
SSyncMLCallBack SanPushPhone::CallBack() {
    SSyncMLCallBack cb = m_phone.CallBack();
    cb.m_pParam = this;
    cb.m_pSendCallBack = &Send;
    cb.m_pReceCallBack = [](void* param, unsigned char* buf, int* pLen, const char* type) {
        return SimulatedPhone::Receive(&static_cast<SanPushPhone*>(param)->m_phone, buf, pLen, type);
    };
    cb.m_pProgressCallBack = [](void* param, SSyncMLProgress* progress) {
        SimulatedPhone::Progress(&static_cast<SanPushPhone*>(param)->m_phone, progress);
    };
    cb.m_pAbortCallBack = [](void* param) { return SimulatedPhone::Abort(&static_cast<SanPushPhone*>(param)->m_phone); };
    return cb;
}

int SanPushPhone::Send(void* param, unsigned char* data, int len, const char* contentType) {
    auto* self = static_cast<SanPushPhone*>(param);
    if (contentType == nullptr || std::strcmp(contentType, kNotificationType) != 0) {
        return SimulatedPhone::Send(&self->m_phone, data, len, contentType);
    }
    // A null or negative-length notification is refused with 0 and is not recorded.
    if (data == nullptr || len < 0) return 0;

    SanPushRecord record;
    record.bytes.assign(reinterpret_cast<const char*>(data), static_cast<std::size_t>(len));
    record.contentType = contentType;
    // Counts the messages already in the phone's log, so a test can tell what travelled before
    // this push.
    record.sessionMessagesBefore = static_cast<int>(self->m_phone.Log().messages.size());
    CSAN_Decoder decoder;
    record.decoded = decoder.DecodeData(data, len) == 1;
    if (record.decoded) {
        record.version = decoder.GetVersion();
        record.serverId = decoder.GetServerURI();
        record.syncs = decoder.GetSyncNum();
        // Only the first sync (index 0) is read, even when syncs is larger.
        record.datastore = decoder.GetServerDatabaseURI(0);
        record.syncType = decoder.GetSyncType(0);
        record.contentTypeCode = decoder.GetContentType(0);
        if (self->m_phone.FindDatastore(record.datastore) != nullptr) {
            // The phone answers the alert by opening an ordinary session as client.
            record.sessionBegun = self->m_phone.BeginPhoneSession(record.datastore);
        } else {
            self->m_problems.push_back("the notification names no datastore of the phone: " + record.datastore);
        }
    } else {
        self->m_problems.push_back("the notification could not be decoded");
    }
    self->m_pushes.push_back(std::move(record));
    // The push itself was delivered; a phone ignores a notification it cannot use.
    return 1;
}

}  // namespace syncml::sim
