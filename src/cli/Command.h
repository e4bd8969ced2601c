#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumora {
struct Song;
class UiHost;
}  // namespace lumora

namespace lumora::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFileError = 1;
inline constexpr int kExitUsage = 2;

// Arguments after the command's name.
using Args = std::span<const std::string>;

// Thrown for a malformed command line; main prints it with the usage and exits 2.
struct UsageError {
    std::string message;
};

int runNew(Args args);
int runDump(Args args);
int runEdit(Args args);
int runExportMidi(Args args);
int runExportMusicXml(Args args);
int runPlay(Args args);
int runRenderWav(Args args);
int runRenderPng(Args args);
int runExportPdf(Args args);
int runExportPages(Args args);
int runTables(Args args);

// A decimal or 0x-prefixed hexadecimal number within [lo, hi]; a usage error
// names `what` otherwise.
int parseNumber(const std::string& text, int lo, int hi, const std::string& what);

// A key written as after "1=" ("C", "#F", "bB"), or a usage error.
std::uint8_t parseKeyName(const std::string& text);

// The start-up song replaced by the song file at path; on failure the reason
// goes to stderr after the message and false comes back.
bool openSongFile(Song& song, UiHost& ui, const std::string& path, std::string_view command);

// The value after an option, or a usage error when there is none.
const std::string& optionValue(Args args, std::size_t& i);

}  // namespace lumora::cli
