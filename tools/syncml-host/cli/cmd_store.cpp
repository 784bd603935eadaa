// `syncml-host store dump`: a ".dbx" store file as a table or as JSON.
#include <cstdio>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/output.h"
#include "core/diagnosis/dbx_file.h"

namespace syncml::host::cli {
namespace {

// Implements `store dump`: ReadDbxFile fills a DbxContent, and RunDump prints it either as an
// aligned table (PrintTable) or as JSON (ToJson), with each item's data only under --data.
// AddStoreCommand registers `store` with `dump` beneath it. The stored closure in `action` runs
// RunDump after parsing. A damaged file still has its records read before the damage printed, then
// the command fails; a missing file only fails. Cell keeps every text field of the table on one
// line and shows an empty field as "-".
struct DumpOptions {
    std::string file;
    bool json = false;
    bool data = false;
};

// Text shown in a table cell: control bytes escaped so that one record stays one line.
std::string Cell(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        // Bytes below 0x20 and DEL are shown as \xNN: a tab becomes "\x09", and a line break can
        // no longer split a row. Bytes from 0x80 up pass unchanged.
        if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out.empty() ? "-" : out;
}

void PrintTable(const DbxContent& c, bool withData) {
    std::cout << "anchor: " << Cell(c.anchor) << "\nitems:  " << c.records.size() << "\n";
    // The widths start at the header lengths, "uid" (3) and "parent" (6), so a column is never
    // narrower than its title. With uids "a1" and "abcd1234" the uid column becomes 8 wide.
    std::size_t uidWidth = 3, parentWidth = 6;
    for (const auto& r : c.records) {
        uidWidth = std::max(uidWidth, Cell(r.uid).size());
        parentWidth = std::max(parentWidth, Cell(r.parent).size());
    }
    // Appends spaces up to width w; a longer string is left whole and only shifts the rest of its
    // row.
    auto pad = [](std::string s, std::size_t w) { return s.append(w > s.size() ? w - s.size() : 0, ' '); };
    std::cout << pad("handle", 11) << "  " << pad("uid", uidWidth) << "  " << pad("parent", parentWidth) << "  "
              << pad("length", 9) << "  state\n";
    for (const auto& r : c.records) {
        std::cout << pad(std::to_string(r.handle), 11) << "  " << pad(Cell(r.uid), uidWidth) << "  "
                  << pad(Cell(r.parent), parentWidth) << "  " << pad(std::to_string(r.length), 9) << "  " << r.state
                  << " (" << StateName(r.state) << ")\n";
        if (withData) std::cout << "    " << Cell(r.data) << "\n";
    }
}

nlohmann::json ToJson(const std::string& file, const DbxContent& c, bool damaged, bool withData) {
    nlohmann::json items = nlohmann::json::array();
    for (const auto& r : c.records) {
        // The JSON keeps uid and parent as read, without Cell's escaping or its "-" for an empty
        // field.
        nlohmann::json item = {{"handle", r.handle}, {"uid", r.uid},   {"parent", r.parent},
                               {"length", r.length}, {"state", r.state}, {"stateName", StateName(r.state)}};
        if (withData) item["data"] = r.data;
        items.push_back(std::move(item));
    }
    return {{"file", file}, {"anchor", c.anchor}, {"damaged", damaged}, {"items", items}};
}

int RunDump(const DumpOptions& o) {
    const char* name = "store dump";
    DbxContent content;
    switch (ReadDbxFile(o.file, content)) {
        case DbxRead::Missing:
            return Fail(name, "no such store file: " + o.file);
        // The three outcomes are handled explicitly: Missing prints nothing, Damaged prints and
        // then fails, and Ok prints and succeeds.
        case DbxRead::Damaged:
            // What was read before the damage is still worth seeing.
            if (o.json) {
                PrintJson(ToJson(o.file, content, true, o.data));
            } else {
                PrintTable(content, o.data);
            }
            // The exit code is 1 even though the partial content was printed above.
            return Fail(name, o.file + " is damaged or not a store file (" + std::to_string(content.records.size()) +
                                  " complete records before the damage)");
        case DbxRead::Ok:
            break;
    }
    if (o.json) {
        PrintJson(ToJson(o.file, content, false, o.data));
    } else {
        PrintTable(content, o.data);
    }
    return 0;
}

}  // namespace

void AddStoreCommand(CLI::App& app, Action& action) {
    CLI::App* store = app.add_subcommand("store", "Look into change-tracking store files");
    store->require_subcommand(1);
    auto o = std::make_shared<DumpOptions>();
    CLI::App* dump = store->add_subcommand("dump", "Show a .dbx store file: handle, uid, parent, length, state");
    dump->add_option("file", o->file, "The .dbx file")->required();
    dump->add_flag("--json", o->json, "Print as JSON");
    dump->add_flag("--data", o->data, "Also show each item's data");
    dump->callback([o, &action] { action = [o] { return RunDump(*o); }; });
}

}  // namespace syncml::host::cli
