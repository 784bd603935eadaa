// Reading a phone's device information.
#include "core/session/device_info.h"

#include "core/text/xml_scan.h"
#include "syncml/convert.h"

namespace syncml::host {
namespace {

// A field as shown to the user: at most kMaxDeviceField bytes, control characters dropped.
std::string Field(std::string text) {
    // Keeps bytes from 0x20 up, except 0x7f, so UTF-8 text survives while tabs and newlines go:
    // "A\tB" becomes "AB". It stops after kMaxDeviceField kept bytes.
    std::string out;
    for (char c : text) {
        if (out.size() >= kMaxDeviceField) break;
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
    }
    return out;
}

std::string Leaf(std::string_view xml, XmlRange within, std::initializer_list<std::string_view> path) {
    // Every text value read from the document passes through Field, so each is bounded and free of
    // control characters.
    return Field(TextAt(xml, within, path));
}

DeviceFormat Format(std::string_view xml, XmlRange r) {
    return {Leaf(xml, r, {"CTType"}), Leaf(xml, r, {"VerCT"})};
}

// Every <tag> element directly inside `within`, in order, at most `limit`.
std::vector<XmlRange> Each(std::string_view xml, XmlRange within, std::string_view tag, std::size_t limit) {
    std::vector<XmlRange> out;
    XmlRange inner;
    // Each match moves the search start past that element's end, so the next call finds the
    // following sibling; limit caps the count against an oversized document.
    while (out.size() < limit && FindElement(xml, within, tag, inner)) {
        out.push_back(inner);
        within.first = inner.second + 1;
    }
    return out;
}

// The DevInf document inside a Put or Results: inline text, or WBXML bytes in a CDATA section.
bool FromCommand(std::string_view xml, XmlRange command, DeviceInfo& info) {
    XmlRange data;
    // A command without Data holds no device information.
    if (!FindElement(xml, command, "Data", data)) return false;
    XmlRange devinf;
    // An inline DevInf is parsed from the Data element's range alone, so text outside Data cannot
    // be taken for it.
    if (FindElement(xml, data, "DevInf", devinf)) return ParseDevInf(xml.substr(data.first, data.second - data.first), info);
    const std::string bytes = TrimmedText(xml, data);
    // Any other content is taken as WBXML only if it is 4 bytes to 1 MiB (1 << 20) long and starts
    // with 0x01, 0x02 or 0x03; anything else is skipped.
    if (bytes.size() < 4 || bytes.size() > (1u << 20) || (bytes[0] != 0x01 && bytes[0] != 0x02 && bytes[0] != 0x03))
        return false;
    unsigned char* out = nullptr;
    int len = 0;
    if (!SyncMLWBXMLToXML(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), &out,
                          &len, 23, 0))
        return false;
    // The converted text is copied before the library's buffer is freed, and only the copy is
    // parsed.
    const std::string text(reinterpret_cast<const char*>(out), static_cast<std::size_t>(len));
    SyncMLFreeBuffer(out);
    return ParseDevInf(text, info);
}

}  // namespace

bool ParseDevInf(std::string_view document, DeviceInfo& info) {
    XmlRange d;
    // info is cleared only once a DevInf element is found, so on false the caller's value is left
    // untouched.
    if (!FindElement(document, {0, document.size()}, "DevInf", d)) return false;
    info = {};
    info.verDtd = Leaf(document, d, {"VerDTD"});
    info.manufacturer = Leaf(document, d, {"Man"});
    info.model = Leaf(document, d, {"Mod"});
    info.deviceId = Leaf(document, d, {"DevID"});
    info.deviceType = Leaf(document, d, {"DevTyp"});
    info.softwareVersion = Leaf(document, d, {"SwV"});
    info.hardwareVersion = Leaf(document, d, {"HwV"});
    info.firmwareVersion = Leaf(document, d, {"FwV"});
    // At most kMaxDeviceDatastores (32) datastores, and at most kMaxDeviceFormats (16) Rx and Tx
    // entries each, are read.
    for (const XmlRange& s : Each(document, d, "DataStore", kMaxDeviceDatastores)) {
        DeviceDatastore ds;
        ds.uri = Leaf(document, s, {"SourceRef"});
        ds.displayName = Leaf(document, s, {"DisplayName"});
        XmlRange r;
        // A missing Rx-Pref or Tx-Pref leaves that format with empty strings.
        if (FindElement(document, s, "Rx-Pref", r)) ds.rxPref = Format(document, r);
        if (FindElement(document, s, "Tx-Pref", r)) ds.txPref = Format(document, r);
        for (const XmlRange& f : Each(document, s, "Rx", kMaxDeviceFormats)) ds.rx.push_back(Format(document, f));
        for (const XmlRange& f : Each(document, s, "Tx", kMaxDeviceFormats)) ds.tx.push_back(Format(document, f));
        info.datastores.push_back(std::move(ds));
    }
    // The raw text runs from the "<DevInf" found at or before the element's start to the end of
    // the next "</DevInf>"; the 9 is that closing tag's length. If either tag is missing, document
    // stays empty but the call still succeeds.
    const std::size_t end = document.find("</DevInf>", d.second);
    const std::size_t begin = document.rfind("<DevInf", d.first);
    if (begin != std::string_view::npos && end != std::string_view::npos)
        info.document.assign(document.substr(begin, end + 9 - begin));
    return true;
}

bool ReadDeviceInfo(std::string_view xml, DeviceInfo& info) {
    XmlRange body;
    if (!FindElement(xml, {0, xml.size()}, "SyncBody", body)) return false;
    // Put commands are tried before Results, with at most 8 of each; the first one that yields a
    // DevInf wins.
    for (std::string_view command : {"Put", "Results"}) {
        for (const XmlRange& r : Each(xml, body, command, 8)) {
            if (FromCommand(xml, r, info)) return true;
        }
    }
    return false;
}

void MergeDeviceInfo(DeviceInfo& into, const DeviceInfo& more) {
    // A target with no manufacturer, model or datastores counts as empty and takes everything from
    // `more`.
    if (into.manufacturer.empty() && into.model.empty() && into.datastores.empty()) {
        into = more;
        return;
    }
    // Otherwise only datastores with a new URI are added, up to the limit, and every other field
    // of `more` is ignored. If `into` has "./contacts" and `more` has "./contacts" and
    // "./calendar", only "./calendar" is added.
    for (const DeviceDatastore& ds : more.datastores) {
        bool known = false;
        for (const DeviceDatastore& have : into.datastores) known = known || have.uri == ds.uri;
        if (!known && into.datastores.size() < kMaxDeviceDatastores) into.datastores.push_back(ds);
    }
}

}  // namespace syncml::host
