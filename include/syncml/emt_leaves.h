// The leaf element classes: elements whose content is text, held as the element's value.
#pragma once

#include "syncml/emt_base.h"

// Each leaf is a CSyncMLEmt with its own tag; parents fill it through their setters or parsers
// (see CSyncMLEmt for the value-length rules). A parsed value is the text the content means
// (references decoded, CDATA unwrapped). A text leaf writes its value as text ('&', '<', '>'
// as references); Data and Chal write their value as it stands, since their setters give it as
// markup (a CDATA section, a device-information document, a challenge's Meta).
#define SYNCML_LEAF_ELEMENT(Name)                                          \
    class SYNCML_API CSyncMLEmt##Name : public CSyncMLEmt {                \
    public:                                                                \
        CSyncMLEmt##Name() noexcept : CSyncMLEmt(#Name) {}                 \
                                                                           \
    protected:                                                             \
        void _EmitContent(SSyncMLXMLSink& sink) override { _EmitText(sink); } \
    }

// Header
SYNCML_LEAF_ELEMENT(VerDTD);
SYNCML_LEAF_ELEMENT(VerProto);
SYNCML_LEAF_ELEMENT(SessionID);
SYNCML_LEAF_ELEMENT(MsgID);
SYNCML_LEAF_ELEMENT(RespURI);
// Commands
SYNCML_LEAF_ELEMENT(NoResp);
SYNCML_LEAF_ELEMENT(CmdID);
SYNCML_LEAF_ELEMENT(MsgRef);
SYNCML_LEAF_ELEMENT(CmdRef);
SYNCML_LEAF_ELEMENT(Cmd);
SYNCML_LEAF_ELEMENT(TargetRef);
SYNCML_LEAF_ELEMENT(SourceRef);
// Chal holds its Meta as markup, set whole by the agent: written as it stands, like Data.
class SYNCML_API CSyncMLEmtChal : public CSyncMLEmt {
public:
    CSyncMLEmtChal() noexcept : CSyncMLEmt("Chal") {}
};
class SYNCML_API CSyncMLEmtData : public CSyncMLEmt {
public:
    CSyncMLEmtData() noexcept : CSyncMLEmt("Data") {}
};
SYNCML_LEAF_ELEMENT(NumberOfChanges);
SYNCML_LEAF_ELEMENT(NumberOfChanged);
// Addresses
SYNCML_LEAF_ELEMENT(LocURI);
SYNCML_LEAF_ELEMENT(LocName);

#undef SYNCML_LEAF_ELEMENT
