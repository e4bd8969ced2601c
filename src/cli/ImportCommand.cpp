#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliUiHost.h"
#include "cli/Command.h"
#include "files/SongFileIO.h"
#include "interchange/ImportChoices.h"
#include "interchange/ImportedMusic.h"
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
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    if (static_cast<std::uintmax_t>(size) > kLargestInput) {
        error = path + ": larger than 64 MB, not a score";
        return std::nullopt;
    }
    file.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    return bytes;
}

struct ImportOptions {
    std::string in;
    std::string out;
    int part = 0;  // 1-based; 0 keeps the readers' choice
    std::string key;
};

int importFile(const ImportOptions& o, bool keyGiven) {
    std::string error;
    const auto bytes = readBytes(o.in, error);
    if (!bytes) {
        std::cerr << "lumora-cli import: " << error << '\n';
        return kExitFileError;
    }
    ReadResult read = readScore(*bytes);
    if (!read.music) {
        std::cerr << "lumora-cli import: " << o.in << ": " << read.error << '\n';
        return kExitFileError;
    }
    ImportedMusic& music = *read.music;
    if (o.part > 0 && !putPartFirst(music, static_cast<std::size_t>(o.part - 1))) {
        throw UsageError{"--part " + std::to_string(o.part) + ": the file has " +
                         std::to_string(music.parts.size()) + " parts"};
    }
    if (keyGiven) {
        music.keyFifths = keyFifthsOfDiao(parseKeyName(o.key));
        music.minor = false;
    }

    CliUiHost ui;
    Song song;
    InitSong(song, ui);
    const ImportOutcome outcome = buildImportedSong(music, song, ui);
    for (const std::string& warning : outcome.warnings) {
        std::cerr << "lumora-cli import: " << warning << '\n';
    }
    if (!outcome.ok) {
        std::cerr << "lumora-cli import: " << o.in << ": " << outcome.error << '\n';
        return kExitFileError;
    }
    const FileOutcome saved = SaveSong(song, o.out, song.SongHeader.Title, ui);
    for (const std::string& warning : saved.warnings) {
        std::cerr << "lumora-cli import: " << warning << '\n';
    }
    if (!saved.ok) {
        std::cerr << "lumora-cli import: " << saved.detail << '\n';
        return kExitFileError;
    }
    return kExitOk;
}

}  // namespace

Run defineImport(CLI::App& command) {
    auto o = std::make_shared<ImportOptions>();
    command.add_option("IN", o->in, "the MusicXML (.musicxml, .xml, .mxl) or MIDI file")
        ->required();
    command.add_option("-o,--output", o->out, "the song file to write")
        ->type_name("OUT.MUS")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->required();
    addNumberOption(command, "--part", o->part, 1, 1000,
                    "the part (counted from 1) that becomes the main melody");
    const CLI::Option* key =
        command
            .add_option("--key", o->key,
                        "the song's key as shown after \"1=\" (C, #F, bB ...) in place of the "
                        "file's; the music sounds as before")
            ->type_name("K")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
            ->check(checkedBy(parseKeyName));
    return [o, key] { return importFile(*o, key->count() > 0); };
}

}  // namespace lumora::cli
