// syncml-host: the command-line entry point; parses the sub-command and runs it.
#include <iostream>

#include "cli/commands.h"
#include "cli/help_pages.h"
#include "cli/history_view.h"
#include "cli/output.h"
#include "core/folders/content.h"

int main(int argc, char** argv) {
    using namespace syncml::host::cli;
    CLI::App app{"syncml-host: diagnosis tools and PC-folder sync for SyncML phones", "syncml-host"};
    app.require_subcommand(1);
    app.fallthrough();  // -v and -q after the sub-command too
    app.set_version_flag("--version", std::string("syncml-host ") + SYNCML_HOST_VERSION);
    bool verbose = false, quiet = false;
    app.add_flag("-v,--verbose", verbose, "Say more on standard error: a line for every progress step")
        ->excludes(app.add_flag("-q,--quiet", quiet, "Say nothing on standard error but errors (no progress)"));
    Action action;
    AddConvertCommand(app, action);
    AddSanCommand(app, action);
    AddStoreCommand(app, action);
    AddSessionCommands(app, action, BuiltInSessionBackends());
    AddPhoneCommands(app, action);
    AddRestoreCommand(app, action);
    AddConfigCommand(app, action);
    AddHistoryCommands(app, action);
    // The build makes the manual pages and the completion script from the commands above.
    if (argc == 3 && std::string(argv[1]) == "--generate-man") {
        std::string error;
        if (WriteManPages(app, argv[2], SYNCML_HOST_VERSION, error)) return 0;
        return Fail("--generate-man", error);
    }
    if (argc == 3 && std::string(argv[1]) == "--generate-completion") {
        std::string error;
        if (syncml::host::WriteFileAtomically(argv[2], BashCompletion(app), error)) return 0;
        return Fail("--generate-completion", error);
    }
    // CLI11 would only say that a sub-command is required.
    auto isCommand = [&app](const std::string& name) {
        for (const CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) {
            if (sub->check_name(name)) return true;
        }
        return false;
    };
    if (argc > 1 && argv[1][0] != '-' && !isCommand(argv[1])) {
        std::cerr << "syncml-host: error: unknown command '" << argv[1]
                  << "' (commands: convert, san, store, demo, serve, sync, phone, restore, config, sessions, show, report; see --help)\n";
        return 2;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
        std::cerr << "syncml-host: error: " << e.what() << "\n";
        return 2;
    }
    SetVerbosity(quiet ? -1 : verbose ? 1 : 0);
    if (!action) {
        std::cerr << "syncml-host: error: no command given\n";
        return 2;
    }
    try {
        return action();
    } catch (const std::exception& e) {
        std::cerr << "syncml-host: error: " << e.what() << "\n";
        return 1;
    }
}
