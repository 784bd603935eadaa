// syncml-host: the command-line entry point; parses the sub-command and runs it.
#include <iostream>

#include "cli/commands.h"

// Registers every sub-command on one CLI11 app, parses the arguments, then runs the Action that
// the chosen sub-command's callback stored. Usage errors exit with 2: an unknown command, a parse
// failure, or no command. An exception from the action exits with 1; otherwise the action's own
// return value is the exit code.
int main(int argc, char** argv) {
    using namespace syncml::host::cli;
    CLI::App app{"syncml-host: diagnosis tools and PC-folder sync for SyncML phones", "syncml-host"};
    app.require_subcommand(1);
    Action action;
    AddConvertCommand(app, action);
    AddSanCommand(app, action);
    AddStoreCommand(app, action);
    AddSessionCommands(app, action, BuiltInSessionBackends());
    AddPhoneCommands(app, action);
    AddRestoreCommand(app, action);
    // CLI11 would only say that a sub-command is required.
    auto isCommand = [&app](const std::string& name) {
        for (const CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) {
            if (sub->check_name(name)) return true;
        }
        return false;
    };
    // Only a first argument that is not an option and matches no registered name gets this
    // message; an argument starting with '-' is left to CLI11.
    if (argc > 1 && argv[1][0] != '-' && !isCommand(argv[1])) {
        std::cerr << "syncml-host: error: unknown command '" << argv[1]
                  << "' (commands: convert, san, store, demo, serve, sync, phone, restore; see --help)\n";
        return 2;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help surfaces as a parse error with exit code 0; app.exit prints the help.
        if (e.get_exit_code() == 0) return app.exit(e);  // --help
        std::cerr << "syncml-host: error: " << e.what() << "\n";
        return 2;
    }
    // `action` stays empty when no sub-command callback ran.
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
