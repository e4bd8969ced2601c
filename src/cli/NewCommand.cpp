/*
 * Defines the new command, which builds a fresh song from a title, a time signature and a key,
 * then saves it. Options are parsed into a shared Options record. The --time and --key checks
 * reject bad text while the command line is read. The returned closure parses both again into a
 * NewSongChoice, and writeNewSong initialises, fills and saves the song.
 */
#include <iostream>
#include <memory>

#include "cli/CliUiHost.h"
#include "cli/Command.h"
#include "files/SongFileIO.h"
#include "model/SongLifecycle.h"

namespace lumora::cli {

namespace {

// Compares the text with the display text of each of the three codes, so only what
// timeSignatureText prints for them is accepted; "3/4" gives kTime34.
std::int16_t parseTime(const std::string& text) {
    for (std::int16_t code : {kTime44, kTime34, kTime24}) {
        if (timeSignatureText(code) == text) {
            return code;
        }
    }
    throw UsageError{"time signature must be 4/4, 3/4 or 2/4, not '" + text + "'"};
}

// The command's work, once the command line is read.
int writeNewSong(const NewSongChoice& choice, const std::string& out) {
    CliUiHost ui;
    Song song;
    InitSong(song, ui);
    NewSong(song, choice, ui);
    const FileOutcome saved = SaveSong(song, out, song.SongHeader.Title, ui);
    // Warnings are printed whether or not the save succeeded, and before any failure detail.
    for (const std::string& warning : saved.warnings) {
        std::cerr << "lumora-cli new: " << warning << '\n';
    }
    if (!saved.ok) {
        std::cerr << "lumora-cli new: " << saved.detail << '\n';
        return kExitFileError;
    }
    return kExitOk;
}

}  // namespace

Run defineNew(CLI::App& command) {
    struct Options {
        std::string title = kUntitledTitle;
        std::string time = "4/4";
        std::string key;
        std::string out;
    };
    auto o = std::make_shared<Options>();
    addTextOption(command, "--title", o->title, "the song's title");
    command.add_option("--time", o->time, "the time signature: 4/4, 3/4 or 2/4")
        ->type_name("4/4|3/4|2/4")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(checkedBy(parseTime));
    // The option pointer is kept so the closure can tell an absent --key from a given one. A count
    // of 0 falls back to kDefaultDiao.
    const CLI::Option* key =
        command.add_option("--key", o->key, "the key as shown after \"1=\": C, #F, bB ...")
            ->type_name("K")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
            ->check(checkedBy(parseKeyName));
    command.add_option("-o,--output", o->out, "the new song file")
        ->type_name("OUT.MUS")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->required();
    return [o, key] {
        const NewSongChoice choice{
            .title = o->title,
            .JiePai = parseTime(o->time),
            .Diao = key->count() == 0 ? std::uint8_t{kDefaultDiao} : parseKeyName(o->key)};
        return writeNewSong(choice, o->out);
    };
}

}  // namespace lumora::cli
