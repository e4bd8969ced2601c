/*
 * Defines the export-pdf and export-pages commands, which print a song as sheets into one PDF file
 * or into a folder of page pictures. defineSheetOptions registers the shared options on a CLI11
 * command and returns a shared SheetCommandOptions; CLI11 fills it while parsing, and the Run
 * closure reads it afterwards. The text options are checked at parse time by handing parsePage,
 * parseLines and parseDigitSize to checkedBy, and sheetRequest calls the same parsers again to
 * build the SheetRequest. Each command first opens the song, then does its drawing inside
 * offscreen, so a screenless GUI application exists only while the sheets are written.
 */
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPageSize>
#include <QString>
#include <algorithm>
#include <cctype>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/CliUiHost.h"
#include "cli/Command.h"
#include "cli/ProgressBar.h"
#include "gui/view/SheetOutput.h"
#include "model/CellGrid.h"
#include "model/Song.h"

namespace lumora::cli {

namespace {

// The resolution export-pages uses when --dpi is not given; the option's help text repeats this
// number.
constexpr int kDefaultDpi = 150;
// A page of A4 at 600 dpi is already a picture of 35 million pixels.
constexpr int kMinDpi = 30;
// Upper bound that addNumberOption enforces on --dpi, together with kMinDpi.
constexpr int kMaxDpi = 600;

// Matching ignores case, so "A4", "a4" and "LETTER" are all accepted; any other text throws a
// UsageError that quotes it as typed, not lowered.
QPageSize parsePage(const std::string& text) {
    std::string name = text;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name == "a4") {
        return QPageSize(QPageSize::A4);
    }
    if (name == "letter") {
        return QPageSize(QPageSize::Letter);
    }
    throw UsageError{"--paper must be A4 or Letter, not '" + text + "'"};
}

// Runs work with a GUI application, which fonts and pictures need, but no screen. Qt's general
// warnings would only clutter stderr, which carries the command's own messages.
template <typename Work>
bool offscreen(Work&& work) {
    // An existing QT_QPA_PLATFORM is left alone, so the caller can still pick another platform;
    // offscreen is used only when it is unset.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
    // Qt requires argc and argv to stay valid while the application exists; here they live on the
    // stack until work has returned and app is destroyed.
    int argc = 1;
    char name[] = "lumora-cli";
    char* argv[] = {name, nullptr};
    // The application exists only for this call: work runs while it is alive, and it is torn down
    // when offscreen returns.
    const QGuiApplication app(argc, argv);
    return work();
}

// "0,1,2": the lines to print, each 0..20.
std::vector<int> parseLines(const std::string& text) {
    // Lines are kept in the order first given, without repeats: "3,1,3" yields {3, 1}.
    std::vector<int> lines;
    std::size_t start = 0;
    // Using <= means an empty text, or one ending in a comma, still hands one empty piece to
    // parseNumber.
    while (start <= text.size()) {
        // find returns npos after the last comma; min clamps it to the end, so the last piece runs
        // to the end and start becomes size + 1, which ends the loop.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const int line =
            parseNumber(text.substr(start, comma - start), 0, kLines - 1, "a line number");
        if (std::find(lines.begin(), lines.end(), line) == lines.end()) {
            lines.push_back(line);
        }
        start = comma + 1;
    }
    return lines;
}

DigitSize parseDigitSize(const std::string& text) {
    if (text == "small") {
        return DigitSize::Small;
    }
    if (text == "normal") {
        return DigitSize::Normal;
    }
    if (text == "large") {
        return DigitSize::Large;
    }
    throw UsageError{"--digit-size must be small, normal or large, not '" + text + "'"};
}

// CLI11 writes into these fields while parsing. page, lines and digitSize stay as text until
// sheetRequest converts them; sheet takes the flags and values that need no conversion.
struct SheetCommandOptions {
    std::string in;
    std::string out;
    std::string page = "A4";
    int dpi = kDefaultDpi;
    std::string lines;
    std::string digitSize = "normal";
    SheetOptions sheet;
};

// The options both commands share: the song, the output, the paper and what the sheet shows.
std::shared_ptr<SheetCommandOptions> defineSheetOptions(CLI::App& command,
                                                        const std::string& outName,
                                                        const std::string& outHelp) {
    // The option bindings point into this struct, and the returned closure holds a copy of the
    // pointer, so the struct outlives this function until the command runs.
    auto o = std::make_shared<SheetCommandOptions>();
    addSongArgument(command, o->in);
    command.add_option(outName, o->out, outHelp)->required();
    // TakeLast: when an option is given more than once, the last value wins.
    command.add_option("--paper,--page", o->page, "the paper size, portrait (A4 by default)")
        ->type_name("A4|Letter")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(checkedBy(parsePage));
    command.add_flag("--with-drums", o->sheet.withDrums, "print the drum lines too");
    command
        .add_option("--words", o->sheet.wordsBy, "who wrote the words, in place of the song's own")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    command
        .add_option("--music", o->sheet.musicBy, "who wrote the music, in place of the song's own")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    command
        .add_option("--lines", o->lines,
                    "print only these lines (drum lines among them), e.g. 0,1,2; by default the "
                    "lines with something to read")
        ->type_name("N,N,...")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(checkedBy(parseLines));
    addNumberOption(command, "--measures-per-system", o->sheet.measuresPerSystem,
                    kMinMeasuresPerSystem, kMaxMeasuresPerSystem,
                    "measures on each line of music (as many as fit by default)");
    command.add_option("--digit-size", o->digitSize, "how large the music is printed (normal)")
        ->type_name("small|normal|large")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(checkedBy(parseDigitSize));
    return o;
}

SheetRequest sheetRequest(const SheetCommandOptions& parsed) {
    SheetRequest request;
    request.pageSize = parsePage(parsed.page);
    request.options = parsed.sheet;
    // Without --lines, options.lines keeps whatever the SheetOptions default holds.
    if (!parsed.lines.empty()) {
        request.options.lines = parseLines(parsed.lines);
    }
    // digitSize always has text, "normal" by default, so this conversion always runs.
    request.options.digitSize = parseDigitSize(parsed.digitSize);
    return request;
}

int exportPdf(const SheetCommandOptions& parsed) {
    CliUiHost ui;
    Song song;
    if (!openSongFile(song, ui, parsed.in, "export-pdf")) {
        return kExitFileError;
    }
    QString error;
    // Only SheetOutcome::Done counts as success; any other outcome prints the error text and exits
    // with kExitFileError. decodeName turns the local 8-bit file name into a QString.
    if (!offscreen([&] {
            return writeSheetPdf(song, QFile::decodeName(QByteArray::fromStdString(parsed.out)),
                                 sheetRequest(parsed), error) == SheetOutcome::Done;
        })) {
        std::cerr << "lumora-cli export-pdf: " << error.toStdString() << '\n';
        return kExitFileError;
    }
    return kExitOk;
}

int exportPages(const SheetCommandOptions& parsed) {
    CliUiHost ui;
    Song song;
    if (!openSongFile(song, ui, parsed.in, "export-pages")) {
        return kExitFileError;
    }
    QString error;
    ProgressBar bar("export-pages", "pages");
    SheetRequest request = sheetRequest(parsed);
    // Each progress report is drawn on the bar as done of total pages; the callback always answers
    // true.
    request.progress = [&bar](int done, int total) {
        bar.show(done, total);
        return true;
    };
    if (!offscreen([&] {
            return writeSheetPages(song, QFile::decodeName(QByteArray::fromStdString(parsed.out)),
                                   parsed.dpi, request, error) == SheetOutcome::Done;
        })) {
        bar.finish();
        std::cerr << "lumora-cli export-pages: " << error.toStdString() << '\n';
        return kExitFileError;
    }
    return kExitOk;
}

}  // namespace

// export-pdf names its required output OUT.pdf and never reads dpi.
Run defineExportPdf(CLI::App& command) {
    const auto o = defineSheetOptions(command, "OUT.pdf", "the PDF file to write");
    return [o] { return exportPdf(*o); };
}

Run defineExportPages(CLI::App& command) {
    const auto o = defineSheetOptions(command, "OUTDIR", "the folder for the pages");
    // Only export-pages registers --dpi, and exportPages passes it to writeSheetPages separately
    // from the request.
    addNumberOption(command, "--dpi", o->dpi, kMinDpi, kMaxDpi, "dots per inch (150)");
    return [o] { return exportPages(*o); };
}

}  // namespace lumora::cli
