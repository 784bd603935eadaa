// Asking a phone for its device information over OBEX.
#include "core/obex/device_query.h"

#include "core/http/sync_peek.h"
#include "core/obex/obex_client.h"
#include "core/text/markup_escape.h"
#include "syncml/convert.h"

namespace syncml::host {
namespace {

// Any result but 1 from the converter counts as failure and leaves `wbxml` untouched. The output
// is assigned only after the conversion has read all of `xml`, so the same string may be passed as
// both, as QueryDeviceInfo does; the library's buffer is copied and then released.
bool ToWbxml(const std::string& xml, std::string& wbxml) {
    unsigned char* out = nullptr;
    int len = 0;
    if (SyncMLXMLToWBXML(reinterpret_cast<const unsigned char*>(xml.data()), static_cast<int>(xml.size()), &out,
                         &len, 0) != 1)
        return false;
    wbxml.assign(reinterpret_cast<char*>(out), static_cast<std::size_t>(len));
    SyncMLFreeBuffer(out);
    return true;
}

}  // namespace

std::string DeviceQueryMessage(const DeviceQuery& q) {
    // Any version other than 12 asks for the 1.1 document; the same test picks ./devinf12 or
    // ./devinf11 as the Get's target.
    const std::string v = q.version == 12 ? "1.2" : "1.1";
    const std::string type = q.xml ? "application/vnd.syncml-devinf+xml" : "application/vnd.syncml-devinf+wbxml";
    // Both ids are user text placed inside markup, so they are escaped; SessionID and MsgID are
    // always 1 because this single message is the whole exchange.
    return "<SyncML xmlns=\"SYNCML:SYNCML" + v + "\"><SyncHdr><VerDTD>" + v + "</VerDTD><VerProto>SyncML/" + v +
           "</VerProto><SessionID>1</SessionID><MsgID>1</MsgID><Target><LocURI>" + MarkupEscape(q.phoneId) +
           "</LocURI></Target><Source><LocURI>" + MarkupEscape(q.pcId) +
           "</LocURI></Source><Meta><MaxMsgSize xmlns=\"syncml:metinf\">65535</MaxMsgSize></Meta></SyncHdr>"
           "<SyncBody><Get><CmdID>1</CmdID><Meta><Type xmlns=\"syncml:metinf\">" + type +
           "</Type></Meta><Item><Target><LocURI>./devinf" + (q.version == 12 ? "12" : "11") +
           "</LocURI></Target></Item></Get><Final/></SyncBody></SyncML>";
}

bool QueryDeviceInfo(const DeviceQuery& q, DeviceInfo& info, std::string& error) {
    const WireCodec codec = q.xml ? WireCodec::Xml : WireCodec::Wbxml;
    std::string message = DeviceQueryMessage(q);
    if (!q.xml && !ToWbxml(message, message)) {
        error = "cannot encode the device information request";
        return false;
    }
    // The client's destructor disconnects, so the early return after a failed Connect, Put or Get
    // still closes the link.
    ObexClient client(ObexLimits{q.timeout});
    std::string answer, text;
    if (!client.Connect(q.address, error) || !client.Put(ContentTypeOf(codec), message, error) ||
        !client.Get(ContentTypeOf(codec), 1u << 20, answer, error)) {
        return false;
    }
    client.Disconnect();
    // MessageText turns the answer into text according to the same codec the request was sent
    // with.
    if (!MessageText(codec, answer, text, error)) {
        error = "the phone's answer is not SyncML: " + error;
        return false;
    }
    if (!ReadDeviceInfo(text, info)) {
        error = "the phone answered without its device information";
        return false;
    }
    return true;
}

}  // namespace syncml::host
