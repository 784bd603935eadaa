// Capabilities of a peer's datastores, read from its device information.
#include "content/caps.h"

#include <cstdlib>

#include "content/component.h"
#include "content/xml_tree.h"

namespace syncml::content {
namespace {

// An absent element yields a Format whose type and version are both empty, so a datastore without
// Rx-Pref or Tx-Pref still gets a value instead of a fault.
Format FormatOf(const XmlNode* node) {
    if (!node) return {};
    return {node->ChildText("CTType"), node->ChildText("VerCT")};
}

// Only space, tab, CR and LF are stripped, from both ends; for example "  HOME\r\n" becomes
// "HOME", while other whitespace stays in place.
std::string Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return std::string(s);
}

// Only direct ValEnum children are read, trimmed and upper-cased so they compare equal to the
// upper-case names used elsewhere; for a parameter's values the caller passes the PropParam node
// itself.
std::vector<std::string> ValEnums(const XmlNode& node) {
    std::vector<std::string> out;
    for (const XmlNode& c : node.children)
        if (c.name == "ValEnum") out.push_back(Upper(Trimmed(c.text)));
    return out;
}

// DevInf 1.2: CTCap > Property > PropParam.
FormatCaps CtCap12(const XmlNode& ctcap) {
    FormatCaps caps{{ctcap.ChildText("CTType"), ctcap.ChildText("VerCT")}, {}};
    for (const XmlNode& p : ctcap.children) {
        if (p.name != "Property") continue;
        // atoi turns a missing or non-numeric MaxOccur into 0, which PropertyCap takes as no
        // limit.
        PropertyCap prop{Upper(p.ChildText("PropName")), std::atoi(p.ChildText("MaxOccur").c_str()), ValEnums(p), {}};
        for (const XmlNode& param : p.children)
            if (param.name == "PropParam") prop.params.push_back({Upper(param.ChildText("ParamName")), ValEnums(param)});
        caps.props.push_back(std::move(prop));
    }
    return caps;
}

// DevInf 1.1: one flat CTCap, each CTType starting the next format.
std::vector<FormatCaps> CtCap11(const XmlNode& ctcap) {
    // Each CTType opens a new entry; the VerCT of this shape is not read, so the version stays
    // empty and CapsFor then matches that entry for any version of its type.
    std::vector<FormatCaps> out;
    for (const XmlNode& c : ctcap.children) {
        const std::string value = Trimmed(c.text);
        if (c.name == "CTType") {
            out.push_back({{value, {}}, {}});
        } else if (out.empty()) {
            continue;
        } else if (c.name == "PropName") {
            out.back().props.push_back({Upper(value), 0, {}, {}});
        } else if (c.name == "ParamName" && !out.back().props.empty()) {
            out.back().props.back().params.push_back({Upper(value), {}});
        } else if (c.name == "ValEnum" && !out.back().props.empty()) {
            PropertyCap& prop = out.back().props.back();
            // A ValEnum belongs to the latest ParamName when one exists, else to the property:
            // PropName TEL, ValEnum X, ParamName TYPE, ValEnum HOME gives TEL the value X and its
            // TYPE the value HOME.
            if (prop.params.empty()) prop.valEnum.push_back(Upper(value));
            else prop.params.back().valEnum.push_back(Upper(value));
        }
    }
    return out;
}

}  // namespace

// Linear search with an exact, case-sensitive match that returns the first match; stored names are
// upper case, so callers must pass upper case.
const ParamCap* PropertyCap::FindParam(std::string_view n) const {
    for (const ParamCap& p : params)
        if (p.name == n) return &p;
    return nullptr;
}

const PropertyCap* FormatCaps::Find(std::string_view n) const {
    for (const PropertyCap& p : props)
        if (p.name == n) return &p;
    return nullptr;
}

// An empty list means the peer named no properties, so every name counts as kept.
bool FormatCaps::Keeps(std::string_view n) const { return props.empty() || Find(n) != nullptr; }

// The type is compared without regard to case, and the version exactly unless the CTCap's own
// version is empty; the first match in order wins, so a datastore's own CTCaps come before the
// device-level ones that ParseDevInf appends after them.
const FormatCaps* DatastoreCaps::CapsFor(const Format& f) const {
    for (const FormatCaps& c : ctcaps)
        if (EqualsNoCase(c.format.type, f.type) && (c.format.version.empty() || c.format.version == f.version))
            return &c;
    return nullptr;
}

// Unlike CapsFor, an empty version here is no wildcard: Rx-Pref and then each Rx must match the
// version exactly.
bool DatastoreCaps::Accepts(const Format& f) const {
    if (EqualsNoCase(rxPref.type, f.type) && rxPref.version == f.version) return true;
    for (const Format& r : rx)
        if (EqualsNoCase(r.type, f.type) && r.version == f.version) return true;
    return false;
}

const DatastoreCaps* DeviceCaps::Find(std::string_view sourceRef) const {
    for (const DatastoreCaps& d : datastores)
        if (d.sourceRef == sourceRef) return &d;
    return nullptr;
}

DeviceCaps ParseDevInf(std::string_view xml, Error& error) {
    DeviceCaps device;
    const XmlNode root = ReadXml(xml, error);
    // On a read error the device is returned with no datastores.
    if (!error.ok()) return device;
    if (root.name != "DevInf") {
        error = Error(ErrorCode::kMalformed, "no DevInf element", 0);
        return device;
    }
    // Device-level CTCaps are collected first, because each datastore gets them after its own.
    std::vector<FormatCaps> flat;
    for (const XmlNode& c : root.children)
        if (c.name == "CTCap") {
            // A CTCap holding a Property child is read as one 1.2-shape format; any other is read
            // as the 1.1 flat list, which may hold several formats.
            std::vector<FormatCaps> more = c.Child("Property") ? std::vector<FormatCaps>{CtCap12(c)} : CtCap11(c);
            flat.insert(flat.end(), more.begin(), more.end());
        }
    for (const XmlNode& ds : root.children) {
        if (ds.name != "DataStore") continue;
        DatastoreCaps caps;
        caps.sourceRef = ds.ChildText("SourceRef");
        caps.rxPref = FormatOf(ds.Child("Rx-Pref"));
        caps.txPref = FormatOf(ds.Child("Tx-Pref"));
        for (const XmlNode& c : ds.children) {
            if (c.name == "Rx") caps.rx.push_back(FormatOf(&c));
            if (c.name == "Tx") caps.tx.push_back(FormatOf(&c));
            // A CTCap inside a DataStore is always read in the 1.2 shape.
            if (c.name == "CTCap") caps.ctcaps.push_back(CtCap12(c));
        }
        for (const FormatCaps& f : flat)  // a 1.1 CTCap serves every datastore
            if (!caps.CapsFor(f.format)) caps.ctcaps.push_back(f);
        device.datastores.push_back(std::move(caps));
    }
    return device;
}

}  // namespace syncml::content
