#include <algorithm>
#include <array>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Command.h"
#include "cli/MediaHandoff.h"

// lumora-cli itself links neither Qt nor the synthesiser, so that the commands that
// only read and write files start at once; the commands that draw or sound run in
// lumora-cli-media, built from this same file with LUMORA_CLI_MEDIA set, which
// lumora-cli hands them to unparsed.
#if LUMORA_CLI_MEDIA
#define LUMORA_MEDIA_COMMAND(define) define
#else
#define LUMORA_MEDIA_COMMAND(define) nullptr
#endif

namespace {

using lumora::cli::Run;

struct CommandEntry {
    const char* name;
    const char* description;
    // Null for a command lumora-cli hands to lumora-cli-media.
    Run (*define)(CLI::App& command);
};

constexpr auto kCommands = std::to_array<CommandEntry>({
    {"new", "write a new, empty song", lumora::cli::defineNew},
    {"dump", "print the song as JSON on stdout", lumora::cli::defineDump},
    {"edit", "apply operations to a song in the order given and save the result",
     lumora::cli::defineEdit},
    {"export-midi", "write the song as a Standard MIDI File (format 0, 96 ticks per quarter)",
     lumora::cli::defineExportMidi},
    {"export-musicxml",
     "write the song as a MusicXML 4.0 score: one part per melody line, with the chords as "
     "chord symbols and the lyrics",
     lumora::cli::defineExportMusicXml},
    {"import",
     "make a song of a MusicXML or MIDI file (the format is told by the content); warnings go "
     "to stderr",
     lumora::cli::defineImport},
    {"render-wav", "render the song through the embedded synthesiser into a WAV file",
     LUMORA_MEDIA_COMMAND(lumora::cli::defineRenderWav)},
    {"render-png", "draw the score view as the window shows it into a PNG picture",
     LUMORA_MEDIA_COMMAND(lumora::cli::defineRenderPng)},
    {"export-pdf", "print the whole song as jianpu sheets into a PDF file",
     LUMORA_MEDIA_COMMAND(lumora::cli::defineExportPdf)},
    {"export-pages", "the same sheets as PNG pictures, OUTDIR/page-001.png and on",
     LUMORA_MEDIA_COMMAND(lumora::cli::defineExportPages)},
    {"play", "play the song in real time", LUMORA_MEDIA_COMMAND(lumora::cli::definePlay)},
    {"tables",
     "print the program's tables (instruments, chord and drum patterns, chord voicings, chord "
     "and key codes) as JSON on stdout",
     lumora::cli::defineTables},
});

// The rules every command shares, at the foot of each help.
constexpr char kRules[] =
    "Options end at \"--\": what follows is a file name even when it starts with a dash.\n"
    "Numbers may be decimal or 0x hexadecimal.\n"
    "Exit status: 0 success, 1 a file could not be read or written, 2 usage error.";

// The command given, or "" before one is known.
std::string commandName(const CLI::App& app) {
    const auto chosen = app.get_subcommands();
    return chosen.empty() ? std::string() : chosen.front()->get_name();
}

// A usage error: the message, then the help of the command (or of the program) on stderr.
int usageError(const CLI::App& app, const std::string& message) {
    const std::string name = commandName(app);
    std::cerr << "lumora-cli" << (name.empty() ? "" : " " + name) << ": " << message << "\n\n"
              << app.help();
    return lumora::cli::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("Lumora's songs in numbered musical notation from the command line.",
                 "lumora-cli");
    app.require_subcommand(1);
    // "--help=3" is no request for help but a mistake.
    app.get_help_ptr()->disable_flag_override();
    app.footer(std::string("Run lumora-cli COMMAND --help for a command's options.\n") + kRules);
    std::vector<std::pair<CLI::App*, Run>> commands;
    for (const CommandEntry& entry : kCommands) {
        CLI::App* command = app.add_subcommand(entry.name, entry.description);
        command->footer(kRules);
        command->get_help_ptr()->disable_flag_override();
        if (entry.define != nullptr) {
            commands.emplace_back(command, entry.define(*command));
        } else if (argc >= 2 && std::string_view(argv[1]) == entry.name) {
            return lumora::cli::handOffToMedia(argv);
        }
    }

    if (argc == 2 && std::string_view(argv[1]) == "help") {
        std::cout << app.help();
        return lumora::cli::kExitOk;
    }
    if (argc < 2) {
        return usageError(app, "no command given");
    }
    if (argv[1][0] != '-' &&
        std::none_of(kCommands.begin(), kCommands.end(), [&](const CommandEntry& entry) {
            return std::string_view(entry.name) == argv[1];
        })) {
        return usageError(app, std::string("unknown command '") + argv[1] + "'");
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return lumora::cli::kExitOk;
    } catch (const CLI::ParseError& e) {
        // CLI11 checks for missing files before it complains of arguments it does not know; an
        // unknown option is the better message.
        for (const CLI::App* command : app.get_subcommands()) {
            for (const std::string& arg : command->remaining()) {
                if (arg.starts_with('-')) {
                    return usageError(app, "unknown option " + arg);
                }
            }
        }
        return usageError(app, e.what());
    } catch (const lumora::cli::UsageError& e) {
        return usageError(app, e.message);
    }

    for (const auto& [command, run] : commands) {
        if (command->parsed()) {
            try {
                return run();
            } catch (const lumora::cli::UsageError& e) {
                return usageError(app, e.message);
            } catch (const std::exception& e) {
                std::cerr << "lumora-cli " << command->get_name() << ": " << e.what() << '\n';
                return lumora::cli::kExitFileError;
            }
        }
    }
    return usageError(app, "no command given");  // not reached: CLI11 requires one
}
