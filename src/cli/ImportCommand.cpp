/*
 * Defines the import command, which turns MusicXML or MIDI files into song files. Each file goes
 * through one pipeline in importFile: read the bytes, parse them, apply the chosen part and key,
 * make a lead sheet, build a song and save it. Every message along the way is gathered in an
 * ImportReport. importOne runs this for a single file and turns a bad --part into a thrown
 * UsageError. importBatch first fixes all output names, then runs the pipeline on several threads
 * and prints the reports in input order. The closure from defineImport picks between the two once
 * the options are parsed.
 */
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/CliUiHost.h"
#include "cli/Command.h"
#include "files/SongFileIO.h"
#include "interchange/ImportChoices.h"
#include "interchange/ImportedMusic.h"
#include "interchange/LeadSheet.h"
#include "interchange/Readers.h"
#include "model/Song.h"
#include "model/SongLifecycle.h"

namespace lumora::cli {

namespace {

// No score or MIDI file comes near this; anything larger is not read into memory.
constexpr std::uintmax_t kLargestInput = 64U * 1024U * 1024U;

// The file's bytes, or nothing with the reason in error.
std::optional<std::vector<std::uint8_t>> readBytes(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // Seeking to the end and reading the position gives the size. tellg returns -1 on failure,
    // which the next test refuses.
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    // The size is checked before the vector is allocated, so an oversized file never costs its
    // size in memory.
    if (static_cast<std::uintmax_t>(size) > kLargestInput) {
        error = path + ": larger than 64 MB, not a score";
        return std::nullopt;
    }
    // The read must go back to the start, since the seek for the size left the position at the
    // end.
    file.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    return bytes;
}

struct ImportOptions {
    std::vector<std::string> inputs;
    std::string out;
    std::string outDir;
    int part = 0;  // 1-based; 0 keeps the readers' choice
    bool allParts = false;
    std::string key;
};

// One file's import: what was said, and whether the song was written.
struct ImportReport {
    bool ok = false;
    bool usage = false;  // --part names a part the file does not have
    std::vector<std::string> warnings;
    std::string error;  // with the file's name
};

// Each call has its own CliUiHost and Song and only reads o, so importBatch can run calls for
// different files at the same time.
ImportReport importFile(const std::string& in, const std::string& out, const ImportOptions& o,
                        bool keyGiven) {
    ImportReport report;
    const auto bytes = readBytes(in, report.error);
    if (!bytes) {
        return report;
    }
    ReadResult read = readScore(*bytes);
    if (!read.music) {
        report.error = in + ": " + read.error;
        return report;
    }
    ImportedMusic& music = *read.music;
    // --part counts from 1 while chooseMelody counts from 0, so --part 2 chooses index 1. A false
    // result is reported as a usage error, not a file error.
    if (o.part > 0 && !chooseMelody(music, static_cast<std::size_t>(o.part - 1))) {
        report.usage = true;
        report.error = "--part " + std::to_string(o.part) + ": the file has " +
                       std::to_string(music.parts.size()) + " parts";
        return report;
    }
    if (keyGiven) {
        chooseKey(music, keyFifthsOfDiao(parseKeyName(o.key)));
    }
    // melodyChosen tells makeLeadSheet whether --part picked the melody or the readers' own choice
    // stands.
    makeLeadSheet(music, {.allParts = o.allParts, .melodyChosen = o.part > 0});

    CliUiHost ui;
    Song song;
    InitSong(song, ui);
    const ImportOutcome outcome = buildImportedSong(music, song, ui);
    // The build's warnings are kept even when the build fails, so they are printed along with its
    // error.
    report.warnings = outcome.warnings;
    if (!outcome.ok) {
        report.error = in + ": " + outcome.error;
        return report;
    }
    const FileOutcome saved = SaveSong(song, out, song.SongHeader.Title, ui);
    // The save's warnings are appended after the build's, which keeps them in the order they
    // arose.
    report.warnings.insert(report.warnings.end(), saved.warnings.begin(), saved.warnings.end());
    if (!saved.ok) {
        report.error = saved.detail;
        return report;
    }
    report.ok = true;
    return report;
}

int importOne(const ImportOptions& o, bool keyGiven) {
    // Only the first input is used, because defineImport has already refused more than one.
    const ImportReport report = importFile(o.inputs.front(), o.out, o, keyGiven);
    for (const std::string& warning : report.warnings) {
        std::cerr << "lumora-cli import: " << warning << '\n';
    }
    // The warnings are printed before the throw, so they appear even when the import stops with a
    // usage error.
    if (report.usage) {
        throw UsageError{report.error};
    }
    if (!report.ok) {
        std::cerr << "lumora-cli import: " << report.error << '\n';
        return kExitFileError;
    }
    return kExitOk;
}

// OUTDIR/NAME.MUS for each input, refused when two inputs would share one.
std::vector<std::string> batchOutputs(const ImportOptions& o) {
    std::vector<std::string> outputs;
    std::map<std::string, std::string> takenBy;
    for (const std::string& in : o.inputs) {
        // stem drops the folder and the last extension. For example, in/Song.musicxml and
        // other/Song.mid both give OUTDIR/Song.MUS, so the second is refused with both inputs
        // named.
        const std::filesystem::path out =
            std::filesystem::path(o.outDir) / (std::filesystem::path(in).stem().string() + ".MUS");
        const auto [at, fresh] = takenBy.emplace(out.string(), in);
        // The whole list is checked before any folder is made or any file is read, so a clash
        // writes nothing.
        if (!fresh) {
            throw UsageError{at->second + " and " + in + " would both be written to " +
                             out.string()};
        }
        outputs.push_back(out.string());
    }
    return outputs;
}

// Every input into OUTDIR, on all cores; a line of result per file on stdout in the
// order given, the warnings and errors on stderr before it. Status 1 if any failed.
int importBatch(const ImportOptions& o, bool keyGiven) {
    const std::vector<std::string> outputs = batchOutputs(o);
    std::error_code failed;
    // create_directories reports no error when the folder already exists, so only a real failure
    // sets failed.
    std::filesystem::create_directories(o.outDir, failed);
    if (failed) {
        std::cerr << "lumora-cli import: " << o.outDir << ": " << failed.message() << '\n';
        return kExitFileError;
    }
    std::vector<ImportReport> reports(o.inputs.size());
    // Each fetch-add hands out one index, so every input is imported once. Each thread writes only
    // its own element of reports, which was sized up front and so never reallocates.
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < reports.size(); i = next++) {
            reports[i] = importFile(o.inputs[i], outputs[i], o, keyGiven);
        }
    };
    // hardware_concurrency may return 0, which is why it is raised to at least 1, and the count is
    // capped at the number of inputs. For example, 8 cores and 3 inputs give 3: two jthreads and
    // the calling thread.
    const std::size_t helpers =
        std::min<std::size_t>(std::max(1U, std::thread::hardware_concurrency()), reports.size());
    std::vector<std::jthread> threads;
    for (std::size_t t = 1; t < helpers; ++t) {
        threads.emplace_back(work);
    }
    // The calling thread takes indices too, rather than waiting idle.
    work();
    threads.clear();  // joined

    int status = kExitOk;
    // Reports are printed only after every thread has finished, so the output follows the input
    // order whatever order the imports finished in.
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const ImportReport& report = reports[i];
        for (const std::string& warning : report.warnings) {
            std::cerr << "lumora-cli import: " << o.inputs[i] << ": " << warning << '\n';
        }
        if (report.ok) {
            std::cout << o.inputs[i] << " -> " << outputs[i] << '\n';
        } else {
            // A --part error names only the option, so the input is put before it; the other
            // errors already carry the file's name.
            std::cerr << "lumora-cli import: "
                      << (report.usage ? o.inputs[i] + ": " : std::string()) << report.error
                      << '\n';
            // stdout gets exactly one line per input, success or failure, so its lines match the
            // inputs one to one.
            std::cout << o.inputs[i] << ": failed\n";
            status = kExitFileError;
        }
    }
    return status;
}

}  // namespace

Run defineImport(CLI::App& command) {
    // The options are held by shared_ptr so the returned closure can read the values that are
    // parsed after this function returns.
    auto o = std::make_shared<ImportOptions>();
    command
        .add_option("IN", o->inputs,
                    "the MusicXML (.musicxml, .xml, .mxl) or MIDI files; several need --output-dir")
        ->required();
    // The Option pointers are kept so the closure can ask count() whether the option was given at
    // all. TakeLast keeps the last of repeated values.
    const CLI::Option* out = command.add_option("-o,--output", o->out, "the song file to write")
                                 ->type_name("OUT.MUS")
                                 ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    const CLI::Option* outDir =
        command
            .add_option("-d,--output-dir", o->outDir,
                        "the folder for the songs, one NAME.MUS for each NAME.mid or "
                        "NAME.musicxml (made if missing); the files are imported on all cores, "
                        "with a line of result each")
            ->type_name("OUTDIR")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // The option is bounded to 1..1000, and the default of 0 lies outside that range, so 0 means
    // --part was not given.
    addNumberOption(command, "--part", o->part, 1, 1000,
                    "the part (counted from 1) that becomes the main melody; a MIDI file's "
                    "other parts give the chords");
    command.add_flag("--all-parts", o->allParts,
                     "keep a MIDI file's other parts as melody lines too (by default a MIDI file "
                     "becomes a lead sheet: the melody and the chords of the other parts)");
    const CLI::Option* key =
        command
            .add_option("--key", o->key,
                        "the song's key as shown after \"1=\" (C, #F, bB ...) in place of the "
                        "file's; the music sounds as before")
            ->type_name("K")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
            ->check(checkedBy(parseKeyName));
    // These checks run after parsing because they combine options. Giving both outputs is an
    // error, and an output folder takes any number of inputs. Otherwise --output is required and
    // only one input is allowed.
    return [o, key, out, outDir] {
        if (out->count() > 0 && outDir->count() > 0) {
            throw UsageError{"--output and --output-dir cannot be given together"};
        }
        if (outDir->count() > 0) {
            return importBatch(*o, key->count() > 0);
        }
        if (out->count() == 0) {
            throw UsageError{"--output is required"};
        }
        if (o->inputs.size() > 1) {
            throw UsageError{"unexpected argument '" + o->inputs[1] +
                             "': one file goes to --output, several need --output-dir"};
        }
        return importOne(*o, key->count() > 0);
    };
}

}  // namespace lumora::cli
