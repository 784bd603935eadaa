// A minimal host: takes the phone's contacts into the PC's store and lists them.
#include <syncml/syncml.h>

#include <cstdio>

// The host's link to the phone (USB, Bluetooth, HTTP, ...): one message each way.
int SendToPhone(void* link, unsigned char* data, int len, const char* contentType);
int ReceiveFromPhone(void* link, unsigned char* buf, int* len, const char* contentType);

void ShowProgress(void*, SSyncMLProgress* p) {
    if (p->m_bRead) std::printf("\rreceived %d of %d", p->m_nCurrent + 1, p->m_nReadTotal);
}

int SyncContacts(void* link) {
    CSyncMLAgent_Recipient agent;  // answers a session that the phone opens
    SSyncMLCallBack callbacks{link, SendToPhone, ReceiveFromPhone, ShowProgress, nullptr};
    if (!agent.SetCallBack(&callbacks)) return 1;
    // Loads the last session's store (none yet: a slow sync), runs the session, saves the store.
    if (agent.SyncReadPB() != 1) {
        std::printf("\nsession failed (error %d); the store is kept for the next one\n", agent.GetLastError());
        return 1;
    }
    std::printf("\n%d contacts in step with the phone:\n", agent.m_dbPB.GetItemCount());
    for (int i = 0; i < agent.m_dbPB.GetItemCount(); ++i) {
        int handle = 0;
        CxString text;
        if (agent.m_dbPB.GetItemByIndex(i, handle, text)) std::printf("#%d %s\n", handle, text.c_str());
    }
    return 0;
}
