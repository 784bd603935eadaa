// `syncml-host convert`: SyncML and DevInf documents between XML text and WBXML.
#include <map>
#include <memory>

#include "cli/commands.h"
#include "cli/output.h"
#include "syncml/convert.h"

namespace syncml::host::cli {
namespace {

// Converts one document between XML text and WBXML. Run reads the input, refuses an empty one, and
// takes the output form from --to or from Detect. Detect names the form opposite to the input's: a
// '<' after an optional byte-order mark and white space means XML in, so "wbxml" out; a first byte
// of at most 0x03 means WBXML in, so "xml" out; anything else stays undecided and fails. Input
// over 1 GiB is refused before its size is narrowed to int for the library calls. When decoding,
// the chosen language name maps to a code passed to SyncMLWBXMLToXML, which uses it when the
// input's public id names none. The library's output buffer is owned by a unique_ptr that frees it
// with SyncMLFreeBuffer on every return. XML output gets a trailing newline, and WriteOutput is
// told when the bytes are binary. AddConvertCommand keeps the options in a shared_ptr so the
// deferred action reads them after parsing.
struct ConvertOptions {
    std::string input = "-";
    std::string output = "-";
    std::string to;  // "", "xml" or "wbxml"
    std::string language = "syncml12";
    bool indent = false;
    bool stringTable = false;
};

// XML text starts, after an optional byte-order mark and white space, with '<';
// WBXML starts with its version byte (1.0 to 1.3).
std::string Detect(const std::string& bytes) {
    std::size_t i = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
    if (i < bytes.size() && bytes[i] == '<') return "wbxml";
    if (!bytes.empty() && static_cast<unsigned char>(bytes[0]) <= 0x03) return "xml";
    return "";
}

int Run(const ConvertOptions& o) {
    const char* name = "convert";
    std::string input, error;
    if (!ReadInput(o.input, input, error)) return Fail(name, error);
    if (input.empty()) return Fail(name, "the input is empty");
    std::string to = o.to.empty() ? Detect(input) : o.to;
    if (to.empty()) return Fail(name, "cannot tell whether the input is XML or WBXML; use --to xml or --to wbxml");
    if (input.size() > 1u << 30) return Fail(name, "the input is too large");

    static const std::map<std::string, int> kLanguages = {{"syncml11", 19}, {"devinf11", 20}, {"metinf11", 21},
                                                          {"syncml12", 22}, {"devinf12", 23}, {"metinf12", 24}};
    unsigned char* out = nullptr;
    int outLen = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
    const int len = static_cast<int>(input.size());
    int ok = 0;
    if (to == "wbxml") {
        ok = SyncMLXMLToWBXML(bytes, len, &out, &outLen, o.stringTable ? 1 : 0);
        if (!ok) return Fail(name, "the input is not a SyncML, DevInf or MetInf XML document that can be encoded");
    } else {
        ok = SyncMLWBXMLToXML(bytes, len, &out, &outLen, kLanguages.at(o.language), o.indent ? 1 : 0);
        if (!ok) return Fail(name, "the input is not a WBXML document that can be decoded");
    }
    std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(out, SyncMLFreeBuffer);
    std::string result(reinterpret_cast<const char*>(out), static_cast<std::size_t>(outLen));
    if (to == "xml" && (result.empty() || result.back() != '\n')) result += '\n';
    if (!WriteOutput(o.output, result, to == "wbxml", error)) return Fail(name, error);
    return 0;
}

}  // namespace

void AddConvertCommand(CLI::App& app, Action& action) {
    auto o = std::make_shared<ConvertOptions>();
    CLI::App* sub = app.add_subcommand("convert", "Convert a SyncML or DevInf document between XML text and WBXML");
    sub->add_option("input", o->input, "Input file, or - for standard input (default)");
    sub->add_option("-o,--output", o->output, "Output file, or - for standard output (default)");
    sub->add_option("--to", o->to, "Output form: xml or wbxml (default: the other form than the input's)")
        ->check(CLI::IsMember({"xml", "wbxml"}));
    sub->add_option("--language", o->language,
                    "Language of a WBXML input whose public id names none: syncml11, syncml12 (default), "
                    "devinf11, devinf12, metinf11, metinf12")
        ->check(CLI::IsMember({"syncml11", "syncml12", "devinf11", "devinf12", "metinf11", "metinf12"}));
    sub->add_flag("--indent", o->indent, "XML output: one element per line, indented");
    sub->add_flag("--string-table", o->stringTable, "WBXML output: put repeated strings in the string table");
    sub->callback([o, &action] { action = [o] { return Run(*o); }; });
}

}  // namespace syncml::host::cli
