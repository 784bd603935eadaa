// XML text <-> WBXML conversion of SyncML 1.1/1.2 and DevInf documents, for
// hosts and tools that need the wire form of a message (the agents convert
// their own messages).
#pragma once

#include "syncml/export.h"

// Encodes len bytes of XML text to WBXML 1.2. useStringTable non-zero lets
// repeated strings go to the string table. Returns 1 and a new buffer in *out
// (*outLen bytes) that the caller releases with SyncMLFreeBuffer, or 0 with
// *out null when the text cannot be encoded.
SYNCML_API int SyncMLXMLToWBXML(const unsigned char* xml, int len, unsigned char** out, int* outLen,
                                int useStringTable);

// Decodes len bytes of WBXML to XML text. language is the document language
// used when the document does not name a known one (19 SyncML 1.1, 22 SyncML
// 1.2, 23 DevInf 1.2); indent non-zero writes one element per line. Returns 1
// and a new zero-terminated buffer in *out (*outLen bytes without the zero)
// that the caller releases with SyncMLFreeBuffer, or 0 with *out null.
SYNCML_API int SyncMLWBXMLToXML(const unsigned char* wbxml, int len, unsigned char** out, int* outLen,
                                int language, int indent);

// Releases a buffer handed out by the two conversions (null is ignored).
SYNCML_API void SyncMLFreeBuffer(unsigned char* buffer);

// Whether len bytes are a SyncML message a session can use, and if not, why.
// isWbxml non-zero decodes them first (as SyncML 1.1 when they name no known
// language). Returns 1 when they are a document whose root SyncML holds a
// SyncHdr and a SyncBody. Otherwise 0 and, when why is not null and whySize
// > 0, the reason in words with the byte offset where it applies ("the input
// ends inside a field at byte 17", "<SyncBody> is not closed: ... at byte
// 230"), cut to whySize - 1 bytes and zero-terminated.
SYNCML_API int SyncMLCheckMessage(const unsigned char* msg, int len, int isWbxml, char* why, int whySize);
