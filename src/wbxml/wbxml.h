// CWBXML: the library's converter between SyncML XML text and WBXML 1.2, with its parameter records.
//
// Internal to the library (not exported); only the agent's message transport uses it.
// No exception leaves it: every failure is a 0 result with no buffer handed back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/error.h"

// Parameters of the encoding (XML text -> WBXML).
struct WAPXMLGenWAPXMLParams_s {
    int32_t version = 2;                  // WBXML version code: 1 = WBXML 1.1, 2 = 1.2, 3 = 1.3
    unsigned char keepWhiteSpace = 0;     // 1: keep white space between elements as text
    unsigned char useStringTable = 0;     // 1: strings that repeat go to the string table
};

// Parameters of the decoding (WBXML -> XML text).
struct WAPXMLGenXMLParams_s {
    int32_t generationKind = 0;           // 0 = compact, 1 = one element per line, indented
    int32_t language = 19;                // WBXML_LANGUAGE used when the public id does not tell
    unsigned char indentWidth = 3;        // spaces per level with generation kind 1; else unused
    unsigned char keepWhiteSpace = 0;     // accepted; strings are never trimmed either way
};

// Language codes of the decoding parameters. The document's own public identifier wins when it
// is one of the known ones; the code applies when the public id is unknown or a string that
// names no known language.
enum WBXML_LANGUAGE : int32_t {
    WBXML_LANG_SYNCML11 = 19,
    WBXML_LANG_DEVINF11 = 20,
    WBXML_LANG_METINF11 = 21,
    WBXML_LANG_SYNCML12 = 22,
    WBXML_LANG_DEVINF12 = 23,
    WBXML_LANG_METINF12 = 24,
};

enum WBXML_GENERATION_KIND : int32_t {
    WBXML_GEN_COMPACT = 0,
    WBXML_GEN_INDENT = 1,
};

// One conversion per object: made with the default constructor for an encoding, with the WBXML
// bytes for a decoding; destroyed afterwards.
class CWBXML {
public:
    // For XMLToWBXML.
    CWBXML();
    // For WBXMLToXML. The bytes are not copied: they must stay valid until WBXMLToXML returns.
    CWBXML(const unsigned char* wbxml, int len);

    CWBXML(const CWBXML&) = delete;
    CWBXML& operator=(const CWBXML&) = delete;

    // Encodes len bytes of XML text (a SyncML 1.1/1.2, DevInf or MetInf document) to WBXML.
    // params null: WBXML 1.2, no string table, white space between elements dropped.
    // Returns 1 and sets out to a buffer of outLen bytes made with new unsigned char[]; the
    // caller owns it and frees it with delete[]. Returns 0 on any failure, with out null and
    // outLen 0.
    int XMLToWBXML(const unsigned char* xml, int len, unsigned char*& out, int& outLen,
                   WAPXMLGenWAPXMLParams_s* params);

    // Decodes the bytes given to the constructor to XML text. params null: compact, SyncML 1.1.
    // Returns 1 and sets out to a buffer made with new unsigned char[] holding outLen bytes of
    // text followed by one zero byte that outLen does not count; the caller frees it with
    // delete[]. Returns 0 on any failure (malformed or unsupported input), with out null and
    // outLen 0.
    int WBXMLToXML(unsigned char*& out, int& outLen, WAPXMLGenXMLParams_s* params);
    // Why the last WBXMLToXML of this object failed (its code, and the byte
    // where decoding stopped); ok() when it did not fail for the input.
    const syncml::Error& LastError() const { return m_error; }

private:
    syncml::Error m_error;
    const unsigned char* m_pWBXML = nullptr;
    size_t m_nWBXMLLen = 0;
};
