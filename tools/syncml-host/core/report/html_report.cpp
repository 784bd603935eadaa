// The HTML page of a session record.
#include "core/report/html_report.h"

#include "core/text/markup_escape.h"

namespace syncml::host {
namespace {

// An inline stylesheet; the classes ok, failed, conflict, added, changed and deleted are the ones
// the cells below use.
constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:2em;color:#222;background:#fff}"
    "h1{font-size:1.4em}h2{font-size:1.15em;margin-top:1.6em}"
    "table{border-collapse:collapse;margin:.5em 0}th,td{border:1px solid #bbb;padding:.25em .6em;text-align:left}"
    "th{background:#eef}td.n{text-align:right}"
    ".ok{color:#116611;font-weight:bold}.failed{background:#fdd;color:#900;font-weight:bold}"
    ".conflict{background:#fff3c4}.added{color:#116611}.changed{color:#0b4f9c}.deleted{color:#900}"
    "dl{display:grid;grid-template-columns:max-content auto;gap:.2em 1em}dt{font-weight:bold}dd{margin:0}";

// The text is escaped; the class is written as given, and callers pass fixed words.
std::string Cell(const std::string& text, const char* cls = nullptr) {
    return std::string("<td") + (cls ? std::string(" class=\"") + cls + "\"" : "") + ">" + MarkupEscape(text) + "</td>";
}

// The class "n" right-aligns the number.
std::string Number(int n) {
    return "<td class=\"n\">" + std::to_string(n) + "</td>";
}

// The items of one direction: one row per item, its change as a word.
std::string ItemsTable(const char* title, const ItemNames& names, const ItemCounts& counts) {
    // The title is written unescaped; callers pass fixed strings.
    std::string out = "<h3>" + std::string(title) + "</h3>\n";
    // Decided by the name lists alone: with all three empty the page says "No item." even when the
    // counts are not zero.
    if (names.added.empty() && names.changed.empty() && names.deleted.empty()) {
        return out + "<p>No item.</p>\n";
    }
    out += "<table><tr><th>Item</th><th>Change</th></tr>\n";
    // Rows come in the order added, changed, deleted; the word is also the cell's class, which
    // colours it.
    const std::pair<const char*, const std::vector<std::string>*> lists[] = {
        {"added", &names.added}, {"changed", &names.changed}, {"deleted", &names.deleted}};
    for (const auto& [what, list] : lists) {
        for (const std::string& name : *list) out += "<tr>" + Cell(name) + Cell(what, what) + "</tr>\n";
    }
    out += "</table>\n";
    const int listed = static_cast<int>(names.added.size() + names.changed.size() + names.deleted.size());
    const int total = counts.added + counts.changed + counts.deleted;
    // Example: counts of 5 added and 2 deleted make 7; with 4 names listed the page adds "3 more
    // not named in the record." Nothing is added when the counts do not exceed the names.
    if (total > listed) out += "<p>" + std::to_string(total - listed) + " more not named in the record.</p>\n";
    return out;
}

}  // namespace

// Every string taken from the record is escaped before it goes into the page.
std::string SessionReportHtml(const SessionRecord& r) {
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    // The policy forbids every source except inline style, so the page loads nothing.
    out += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n";
    out += "<title>syncml-host session " + MarkupEscape(r.id) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
    out += "<h1>Session " + MarkupEscape(r.id) + "</h1>\n<dl>\n";
    out += "<dt>Time</dt><dd>" + MarkupEscape(r.time) + "</dd>\n";
    out += "<dt>Command</dt><dd>" + MarkupEscape(r.command) + "</dd>\n";
    out += "<dt>Peer</dt><dd>" + MarkupEscape(r.peer) + "</dd>\n";
    // The result cell carries the id "result" and the class ok or failed, which colours it.
    out += std::string("<dt>Result</dt><dd id=\"result\" class=\"") + (r.ok ? "ok" : "failed") + "\">" +
           MarkupEscape(r.result) + "</dd>\n</dl>\n";

    // A two-row header: each direction spans three columns whose second row names added, changed
    // and deleted.
    out += "<h2>Datastores</h2>\n<table id=\"datastores\">\n<tr><th rowspan=\"2\">Datastore</th><th rowspan=\"2\">Mode</th>"
           "<th rowspan=\"2\">Result</th><th colspan=\"3\">PC to phone</th><th colspan=\"3\">Phone to PC</th>"
           "<th rowspan=\"2\">Equal</th><th rowspan=\"2\">Conflicts</th></tr>\n<tr><th>added</th><th>changed</th>"
           "<th>deleted</th><th>added</th><th>changed</th><th>deleted</th></tr>\n";
    for (const DatastoreRecord& d : r.datastores) {
        // An empty mode shows as "-"; a failed datastore shows its error in the result cell, and
        // the conflict count cell gets the conflict class when there is any.
        out += "<tr>" + Cell(d.name) + Cell(d.mode.empty() ? "-" : d.mode) +
               (d.ok ? Cell("ok", "ok") : Cell("failed: " + d.error, "failed")) + Number(d.toPhoneCount.added) +
               Number(d.toPhoneCount.changed) + Number(d.toPhoneCount.deleted) + Number(d.fromPhoneCount.added) +
               Number(d.fromPhoneCount.changed) + Number(d.fromPhoneCount.deleted) + Number(d.matched) +
               "<td class=\"n" + (d.conflicts.empty() ? "" : " conflict") + "\">" +
               std::to_string(d.conflicts.size()) + "</td></tr>\n";
    }
    out += "</table>\n";

    // After the summary, each datastore gets its own section in the same order, with both
    // directions' items and its conflicts.
    for (const DatastoreRecord& d : r.datastores) {
        out += "<h2>" + MarkupEscape(d.name) + "</h2>\n";
        if (!d.ok) out += "<p class=\"failed\">Refused or failed: " + MarkupEscape(d.error) + "</p>\n";
        out += ItemsTable("PC to phone", d.toPhone, d.toPhoneCount);
        out += ItemsTable("Phone to PC", d.fromPhone, d.fromPhoneCount);
        if (!d.conflicts.empty()) {
            out += "<h3>Conflicts (both versions kept)</h3>\n<ul>\n";
            for (const std::string& c : d.conflicts) out += "<li class=\"conflict\">" + MarkupEscape(c) + "</li>\n";
            out += "</ul>\n";
        }
    }
    out += "</body>\n</html>\n";
    return out;
}

}  // namespace syncml::host
