// Manual pages and bash completion from the registered sub-commands.
#include "cli/help_pages.h"

#include <filesystem>
#include <sstream>

#include "core/folders/content.h"

namespace syncml::host::cli {
namespace {

// Builds roff manual pages and a bash completion script by walking the CLI11 tree that main
// registers, so they list the same sub-commands, options and descriptions as --help. ManPage
// writes one page for the program or for one sub-command. Synopsis and Options go over each shown
// option, and Roff escapes every piece of text placed in the page. WriteManPages writes the top
// page and one page per sub-command into a folder. BashCompletion emits a function that walks the
// typed words to find the sub-command, at most two levels deep, under which the cursor stands,
// then offers that level's option names and sub-command names.
std::vector<CLI::App*> Subcommands(const CLI::App& app) {
    // Only entries with a name are kept; the app is only read here.
    return const_cast<CLI::App&>(app).get_subcommands([](CLI::App* s) { return !s->get_name().empty(); });
}

bool Shown(const CLI::Option* o, const CLI::App& owner) {
    // The help option is left out because ManPage writes its own -h, --help entry; options whose
    // group is empty are hidden in CLI11's help and are hidden here too.
    return o != owner.get_help_ptr() && !o->get_group().empty();
}

// Text set in roff: backslashes escaped, a line never starts with a control character.
std::string Roff(const std::string& text) {
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        // A line starting with '.' or '\'' would be read as a roff request, so "\&" is put before
        // it: ".dbx files" at a line start becomes "\&.dbx files".
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        // A backslash becomes "\e" so it prints literally, and '-' becomes "\-" so it prints as a
        // plain hyphen-minus.
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
        // Only the character after a newline starts a line; the first character of the text counts
        // as one too.
        lineStart = c == '\n';
    }
    return out;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void Options(std::ostringstream& out, const CLI::App& sub) {
    for (const CLI::Option* o : sub.get_options()) {
        if (!Shown(o, sub)) continue;
        const std::string type = o->get_type_name();
        out << ".TP\n.B " << Roff(o->get_name(true, true));
        // The value type is shown only for options that take values, so flags such as --json get
        // none.
        if (o->get_items_expected_max() > 0 && !type.empty()) out << " \\fI" << Roff(type) << "\\fR";
        out << "\n" << Roff(o->get_description()) << (o->get_required() ? " (required)" : "") << "\n";
    }
}

void Synopsis(std::ostringstream& out, const CLI::App& sub, const std::string& command) {
    out << ".B " << Roff(command) << "\n";
    for (const CLI::Option* o : sub.get_options()) {
        if (!Shown(o, sub)) continue;
        // Positionals print in upper case and italics, so "file" becomes FILE; optional entries
        // are wrapped in brackets. `store dump` gives FILE, [--json], [--data].
        const bool positional = !o->nonpositional();
        const std::string name = positional ? Upper(o->get_name(true)) : o->get_name();
        out << (o->get_required() ? "" : "[") << (positional ? "\\fI" + Roff(name) + "\\fR" : Roff(name))
            << (!positional && o->get_items_expected_max() > 0 ? " \\fI" + Roff(o->get_type_name()) + "\\fR" : "")
            << (o->get_required() ? "" : "]") << "\n";
    }
}

}  // namespace

std::string ManPage(const CLI::App& app, const CLI::App* sub, const std::string& version) {
    // The page name is the program name alone, or joined to the sub-command with '-', as in
    // "syncml-host-store".
    const std::string page = sub ? app.get_name() + "-" + sub->get_name() : app.get_name();
    const CLI::App& shown = sub ? *sub : app;
    std::ostringstream out;
    // The date field of .TH is left empty.
    out << ".TH " << Upper(Roff(page)) << " 1 \"\" \"" << Roff(app.get_name() + " " + version) << "\" \"User Commands\"\n";
    out << ".SH NAME\n" << Roff(page) << " \\- " << Roff(shown.get_description()) << "\n";
    out << ".SH SYNOPSIS\n";
    if (sub == nullptr) {
        out << ".B " << Roff(app.get_name()) << "\n[\\fIOPTIONS\\fR] \\fICOMMAND\\fR ...\n";
    } else {
        Synopsis(out, *sub, app.get_name() + " " + sub->get_name());
        // Each nested sub-command gets its own synopsis line, and .br keeps the lines apart.
        for (const CLI::App* nested : Subcommands(*sub)) {
            out << ".br\n";
            Synopsis(out, *nested, app.get_name() + " " + sub->get_name() + " " + nested->get_name());
        }
    }
    out << ".SH DESCRIPTION\n" << Roff(shown.get_description()) << ".\n";
    out << ".SH OPTIONS\n";
    Options(out, shown);
    out << ".TP\n.B \\-h, \\-\\-help\nPrint this help and exit (the same text as this page)\n";
    // The top page only points each sub-command to its own page, while a sub-command's page lists
    // its nested sub-commands' options in full.
    for (const CLI::App* nested : Subcommands(shown)) {
        out << ".SH " << Upper(Roff(sub ? sub->get_name() + " " + nested->get_name() : nested->get_name())) << "\n"
            << Roff(nested->get_description()) << ".\n";
        if (sub) Options(out, *nested);
        else out << "See \\fB" << Roff(app.get_name() + "-" + nested->get_name()) << "\\fR(1).\n";
    }
    if (!shown.get_footer().empty()) out << ".SH NOTES\n" << Roff(shown.get_footer()) << "\n";
    out << ".SH SEE ALSO\n";
    // A sub-command page refers back to the top page; the top page lists every sub-command page,
    // separated by commas.
    if (sub) out << ".BR " << Roff(app.get_name()) << " (1)\n";
    else {
        bool first = true;
        for (const CLI::App* s : Subcommands(app)) {
            out << (first ? "" : ",\n") << ".BR " << Roff(app.get_name() + "-" + s->get_name()) << " (1)";
            first = false;
        }
        out << "\n";
    }
    return out.str();
}

bool WriteManPages(const CLI::App& app, const std::string& dir, const std::string& version, std::string& error) {
    std::error_code ec;
    // An existing folder is not an error for create_directories.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = "cannot create " + dir + ": " + ec.message();
        return false;
    }
    const std::filesystem::path folder(dir);
    // Writing stops at the first page that fails, and the pages already written stay.
    if (!WriteFileAtomically(folder / (app.get_name() + ".1"), ManPage(app, nullptr, version), error)) return false;
    for (const CLI::App* sub : Subcommands(app)) {
        const auto path = folder / (app.get_name() + "-" + sub->get_name() + ".1");
        if (!WriteFileAtomically(path, ManPage(app, sub, version), error)) return false;
    }
    return true;
}

std::string BashCompletion(const CLI::App& app) {
    auto words = [](const CLI::App& a) {
        std::string list;
        for (const CLI::Option* o : a.get_options()) {
            // Positionals are skipped; each long name is offered with "--" and each short name
            // with "-".
            if (!o->nonpositional()) continue;
            for (const std::string& n : o->get_lnames()) list += " --" + n;
            for (const std::string& n : o->get_snames()) list += " -" + n;
        }
        for (const CLI::App* s : Subcommands(a)) list += " " + s->get_name();
        // Drops the leading space of the first word.
        return list.empty() ? list : list.substr(1);
    };
    std::ostringstream out;
    std::string name = "_" + app.get_name();
    // A bash function name cannot hold '-', so "_syncml-host" becomes "_syncml_host".
    for (char& c : name) c = c == '-' ? '_' : c;
    out << "# bash completion for " << app.get_name() << " (made from its --help)\n"
        << name << "() {\n"
        << "    local cur=${COMP_WORDS[COMP_CWORD]} path=\"\" w i\n"
        << "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
        << "        w=${COMP_WORDS[i]}\n"
        << "        case \"$path $w\" in\n";
    // The loop matches "$path $w": at the top level path is empty, so the pattern has a leading
    // space (" store"), and one level down it reads "store dump". Words that match nothing, such
    // as options, leave path unchanged.
    for (const CLI::App* s : Subcommands(app)) {
        out << "            \" " << s->get_name() << "\") path=\"" << s->get_name() << "\" ;;\n";
        for (const CLI::App* n : Subcommands(*s)) {
            out << "            \"" << s->get_name() << " " << n->get_name() << "\") path=\"" << s->get_name() << " "
                << n->get_name() << "\" ;;\n";
        }
    }
    out << "        esac\n    done\n    local words\n    case \"$path\" in\n";
    // An empty path, meaning no sub-command has been typed yet, offers the top-level words.
    out << "        \"\") words=\"" << words(app) << "\" ;;\n";
    for (const CLI::App* s : Subcommands(app)) {
        out << "        \"" << s->get_name() << "\") words=\"" << words(*s) << "\" ;;\n";
        for (const CLI::App* n : Subcommands(*s)) {
            out << "        \"" << s->get_name() << " " << n->get_name() << "\") words=\"" << words(*n) << "\" ;;\n";
        }
    }
    out << "    esac\n"
        << "    COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
        << "}\n"
        << "complete -o default -F " << name << " " << app.get_name() << "\n";
    return out.str();
}

}  // namespace syncml::host::cli
