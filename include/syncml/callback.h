// The host's callback record and the progress record handed to the host.
//
// Both records are shared with the host by layout. SSyncMLProgress keeps its
// 20-byte layout on every platform: the flag in the first byte, three bytes of
// padding, then four 32-bit integers. SSyncMLCallBack holds five pointers in a
// fixed order: 20 bytes on a 32-bit host, 40 bytes on a 64-bit one.
#pragma once

#include <cstddef>

struct SSyncMLProgress {
    bool m_bRead;          // true while the phone's items are received, false while the PC's are sent
    int m_nReadTotal;      // items the phone announced (1000 when it announced none); -1 until known
    int m_nDeleteTotal;    // deletions the PC will send; -1 until known
    int m_nChangeTotal;    // additions plus replacements the PC will send; -1 until known
    int m_nCurrent;        // items counted so far; starts at -1, raised by one before each report
};

static_assert(sizeof(SSyncMLProgress) == 20, "the progress record is 20 bytes");
static_assert(offsetof(SSyncMLProgress, m_nReadTotal) == 4, "the flag is followed by three bytes of padding");
static_assert(offsetof(SSyncMLProgress, m_nCurrent) == 16, "four 32-bit integers follow the flag");

// All callbacks run on the thread that called into the agent and receive m_pParam first.
struct SSyncMLCallBack {
    // The host's own context, handed back unchanged. Required.
    void* m_pParam;
    // Delivers one message of len bytes to the phone. The bytes stay owned by the
    // agent and are valid only during the call. Non-zero: sent; 0: failure. Required.
    int (*m_pSendCallBack)(void* param, unsigned char* data, int len, const char* contentType);
    // Waits for the next message and copies it into buf. On entry *pLen is the
    // capacity of buf, on return the number of bytes stored. Non-zero: received;
    // 0: failure. Required.
    int (*m_pReceCallBack)(void* param, unsigned char* buf, int* pLen, const char* contentType);
    // Told after each counted item; the record is the agent's and valid only during the call. Optional.
    void (*m_pProgressCallBack)(void* param, SSyncMLProgress* progress);
    // Polled between messages; non-zero asks the agent to stop. Optional.
    int (*m_pAbortCallBack)(void* param);
};

static_assert(sizeof(SSyncMLCallBack) == 5 * sizeof(void*), "the callback record is five pointers");
static_assert(offsetof(SSyncMLCallBack, m_pAbortCallBack) == 4 * sizeof(void*), "callback order is fixed");
