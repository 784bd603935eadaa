// Addressing and credentials: the location elements (Target, Source, TargetParent,
// SourceParent) and Cred.
#pragma once

#include "syncml/emt_base.h"
#include "syncml/emt_leaves.h"
#include "syncml/emt_meta.h"

// Common body of the four location elements: a LocURI and a LocName. Generated only when at
// least one of them has a value.
class SYNCML_API CSyncMLEmtLocation : public CSyncMLEmt {
public:
    // Appends uri to LocURI and name to LocName (each only when not NULL and not empty; a
    // second call therefore concatenates). Returns true.
    bool SetLoc(const char* uri, const char* name);
    // The value texts, or NULL when empty. Parsed texts count their terminating NUL.
    const char* GetLocURI();
    const char* GetLocName();

    // NULL when LocURI and LocName are both empty, otherwise MakeXML.
    const char* GetValue(int& nLen) override { return _ValueAsXML(nLen); }
    // Appends the content of each "LocURI" and "LocName" child to that leaf (not cleared
    // first). False only when memory runs out.
    bool Parse(const char* buf, int len) { return _ParseText(buf, len); }

    CSyncMLEmtLocURI m_LocURI;
    CSyncMLEmtLocName m_LocName;

protected:
    explicit CSyncMLEmtLocation(const char* tag) noexcept : CSyncMLEmt(tag) {}
    void _EmitContent(SSyncMLXMLSink& sink) override;
    bool _IsPresent() override;
    void _ParseContent(std::string_view content) override;
};

class SYNCML_API CSyncMLEmtTarget : public CSyncMLEmtLocation {
public:
    CSyncMLEmtTarget() noexcept : CSyncMLEmtLocation("Target") {}
};

class SYNCML_API CSyncMLEmtSource : public CSyncMLEmtLocation {
public:
    CSyncMLEmtSource() noexcept : CSyncMLEmtLocation("Source") {}
};

class SYNCML_API CSyncMLEmtTargetParent : public CSyncMLEmtLocation {
public:
    CSyncMLEmtTargetParent() noexcept : CSyncMLEmtLocation("TargetParent") {}
};

class SYNCML_API CSyncMLEmtSourceParent : public CSyncMLEmtLocation {
public:
    CSyncMLEmtSourceParent() noexcept : CSyncMLEmtLocation("SourceParent") {}
};

// "Cred": a Meta and a Data, both always written ("<Cred><Meta></Meta><Data></Data></Cred>"
// when nothing is filled), so a created Cred is always generated.
class SYNCML_API CSyncMLEmtCred : public CSyncMLEmt {
public:
    CSyncMLEmtCred() noexcept : CSyncMLEmt("Cred") {}

    // Adds the entries "Format" = "b64" and "Type" = "syncml:auth-basic" to the Meta, in this
    // order, and appends b64 (the Base64 of "user:password", made by the caller) to the Data.
    // False for NULL.
    bool SetBasicAuth(const char* b64);

    const char* GetValue(int& nLen) override { return _ValueAsXML(nLen); }
    // A "Meta" child replaces the Meta's entries; the content of each "Data" child is
    // appended to the Data as parsed text. False only when memory runs out.
    bool Parse(const char* buf, int len) { return _ParseText(buf, len); }

    CSyncMLEmtMeta m_Meta;
    CSyncMLEmtData m_Data;

protected:
    void _EmitContent(SSyncMLXMLSink& sink) override;
    // Present unless both Meta and Data are absent; the Meta is always present.
    bool _IsPresent() override { return true; }
    void _ParseContent(std::string_view content) override;
};
