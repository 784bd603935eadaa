// The exported conversion functions over the converter class.
#include "syncml/convert.h"

#include "wbxml/wbxml.h"

// The outputs are cleared before the input checks, so every 0 return leaves *out null, except when
// out or outLen is itself null. Any nonzero useStringTable becomes 1.
int SyncMLXMLToWBXML(const unsigned char* xml, int len, unsigned char** out, int* outLen, int useStringTable) {
    if (out == nullptr || outLen == nullptr) return 0;
    *out = nullptr;
    *outLen = 0;
    if (xml == nullptr || len < 1) return 0;
    WAPXMLGenWAPXMLParams_s params;
    params.useStringTable = useStringTable ? 1 : 0;
    CWBXML converter;
    return converter.XMLToWBXML(xml, len, *out, *outLen, &params) ? 1 : 0;
}

// The language code is passed through unchanged, and any nonzero indent selects indented output.
int SyncMLWBXMLToXML(const unsigned char* wbxml, int len, unsigned char** out, int* outLen, int language,
                     int indent) {
    if (out == nullptr || outLen == nullptr) return 0;
    *out = nullptr;
    *outLen = 0;
    if (wbxml == nullptr || len < 1) return 0;
    WAPXMLGenXMLParams_s params;
    params.language = language;
    params.generationKind = indent ? WBXML_GEN_INDENT : WBXML_GEN_COMPACT;
    CWBXML converter(wbxml, len);
    return converter.WBXMLToXML(*out, *outLen, &params) ? 1 : 0;
}

// A null buffer is allowed, since delete[] of null does nothing.
void SyncMLFreeBuffer(unsigned char* buffer) {
    delete[] buffer;
}
