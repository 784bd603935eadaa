// vCard reader and writer.
#include "content/vcard.h"

#include "content/line_reader.h"
#include "content/line_writer.h"
#include "content/text_codec.h"

namespace syncml::content {
namespace {

bool IsBinaryProperty(std::string_view name) {
    return name == "PHOTO" || name == "LOGO" || name == "SOUND" || name == "KEY";
}

// "data:image/jpeg;base64,XXXX" to base64 text with ENCODING=B and TYPE=JPEG.
// (The reader split the URI at its ';', as it splits every value.)
void FromDataUri(Property& prop) {
    // Joining with ';' restores the URI that the reader split, for example
    // "data:image/jpeg;base64,XXXX".
    const std::string v = prop.Joined(';');
    if (v.rfind("data:", 0) != 0) return;
    const std::size_t comma = v.find(',');
    const std::size_t base64 = v.find(";base64");
    // Only base64 data URIs are converted, with ";base64" before the comma; anything else stays as
    // a URI.
    if (comma == std::string::npos || base64 == std::string::npos || base64 > comma) return;
    const std::string media = v.substr(5, base64 - 5);
    const std::size_t slash = media.find('/');
    std::string data = Base64Only(std::string_view(v).substr(comma + 1));
    prop.values = {std::move(data)};
    prop.RemoveParam("VALUE");
    prop.RemoveParam("MEDIATYPE");
    prop.SetParam("ENCODING", "B");
    // The subtype gives the TYPE: "image/jpeg" adds JPEG; a media type without '/' adds none.
    if (slash != std::string::npos) prop.AddType(Upper(media.substr(slash + 1)));
}

void ToDataUri(Property& prop) {
    std::string media = "application/octet-stream";
    if (const Param* type = prop.FindParam("TYPE"); type && !type->values.empty()) {
        std::string sub = type->values[0];
        for (char& c : sub) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        // The TYPE is lowercased to form the subtype: JPEG gives image/jpeg, or audio/jpeg for
        // SOUND; without TYPE the media type stays application/octet-stream.
        media = (prop.name == "SOUND" ? "audio/" : "image/") + sub;
    }
    // Two components, so the writer joins them with a bare ';' rather than escaping it.
    prop.values = {"data:" + media, "base64," + prop.Value()};
    prop.RemoveParam("ENCODING");
    prop.RemoveParam("TYPE");
}

std::string NameFromN(const Component& card) {
    const Property* n = card.Find("N");
    if (!n) return card.Get("ORG");
    std::string out;
    // given, additional, family in reading order; prefix and suffix around them
    for (std::size_t i : {3, 1, 2, 0, 4}) {
        // N holds family, given, additional, prefix and suffix in that order; "Doe;John;Q;Dr;Jr"
        // gives "Dr John Q Doe Jr", and empty parts are skipped.
        if (i >= n->values.size() || n->values[i].empty()) continue;
        if (!out.empty()) out += ' ';
        out += n->values[i];
    }
    return out;
}

}  // namespace

void NormalizeCard(Component& card) {
    for (Property& p : card.props) {
        // Brings 4.0 forms into the 3.0 shape used in the field model; WriteCard reverses these
        // steps for 4.0.
        if (p.FindParam("PREF")) {  // 4.0: PREF=1 is TYPE=PREF
            p.RemoveParam("PREF");
            p.AddType("PREF");
        }
        if (IsBinaryProperty(p.name)) FromDataUri(p);
        if (p.name == "TEL" && p.Value().rfind("tel:", 0) == 0) {
            p.values = {p.Value().substr(4)};
            p.RemoveParam("VALUE");
        }
        // HasType is true, so the TYPE parameter exists for this check.
        if (p.name == "EMAIL" && p.HasType("INTERNET") && p.FindParam("TYPE")->values.size() == 1)
            p.RemoveParam("TYPE");  // the only kind of address there is
    }
}

std::vector<Component> ReadCards(std::string_view text, Error& error) {
    ReadResult r = ReadObjects(text);
    // A reader error is passed on even when some cards were read.
    error = r.error;
    std::vector<Component> cards;
    for (Component& c : r.objects) {
        if (c.name != "VCARD") continue;
        NormalizeCard(c);
        cards.push_back(std::move(c));
    }
    // The "no vCard" error is raised only when the reader itself reported no error.
    if (cards.empty() && error.ok()) error = Error(ErrorCode::kMalformed, "no vCard in the text", 0);
    return cards;
}

std::string WriteCard(const Component& source, std::string_view version) {
    Component card = source;
    card.Remove("VERSION");
    // Any VERSION the source had is replaced, and the new one is put first.
    card.props.insert(card.props.begin(), Property{{}, "VERSION", {}, {std::string(version)}});
    // FN is added for 3.0 and 4.0 only; with no N it is built from ORG.
    if (!card.Find("FN") && version != "2.1") card.props.push_back({{}, "FN", {}, {NameFromN(card)}});
    if (!card.Find("N") && version != "4.0") {
        const std::string fn = card.Get("FN");
        const std::size_t space = fn.rfind(' ');
        // The last word of FN becomes the family name and the rest the given name: "Ann Lee" gives
        // N:Lee;Ann;;;.
        if (space == std::string::npos) card.props.push_back({{}, "N", {}, {fn, "", "", "", ""}});
        else card.props.push_back({{}, "N", {}, {fn.substr(space + 1), fn.substr(0, space), "", "", ""}});
    }
    WriteOptions options;
    // 4.0 is written in the 3.0 dialect; only its type case and the rewrites below set it apart.
    options.dialect = version == "2.1" ? Dialect::k21 : Dialect::k30;
    options.bareTypes = version == "2.1";
    options.lowerTypes = version == "4.0";
    if (version == "4.0") {
        for (Property& p : card.props) {
            if (p.HasType("PREF")) {
                Param* type = p.FindParam("TYPE");
                // TYPE is present because HasType was true; an emptied TYPE is removed before
                // PREF=1 is set.
                std::erase(type->values, "PREF");
                if (type->values.empty()) p.RemoveParam("TYPE");
                p.SetParam("PREF", "1");
            }
            if (IsBinaryProperty(p.name) && p.FindParam("ENCODING")) ToDataUri(p);
            // A number that already contains ':' is taken as a URI and left as it is.
            if (p.name == "TEL" && p.Value().find(':') == std::string::npos) {
                p.values = {"tel:" + p.Value()};
                p.SetParam("VALUE", "uri");
            }
        }
    }
    return WriteObject(card, options);
}

}  // namespace syncml::content
