#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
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

// Thrown for a malformed command line; main prints it with the command's help and exits 2.
struct UsageError {
    std::string message;
};

// What a command does once its command line has been parsed: its exit status.
using Run = std::function<int()>;

// Each command declares its options and arguments on its own part of the command line, with
// their help texts, and hands back the work that reads the parsed values.
Run defineNew(CLI::App& command);
Run defineDump(CLI::App& command);
Run defineEdit(CLI::App& command);
Run defineExportMidi(CLI::App& command);
Run defineExportMusicXml(CLI::App& command);
Run definePlay(CLI::App& command);
Run defineRenderWav(CLI::App& command);
Run defineRenderPng(CLI::App& command);
Run defineExportPdf(CLI::App& command);
Run defineExportPages(CLI::App& command);
Run defineTables(CLI::App& command);
Run defineImport(CLI::App& command);

// A decimal or 0x-prefixed hexadecimal number within [lo, hi], with at most one leading minus;
// a usage error names `what` otherwise.
int parseNumber(const std::string& text, int lo, int hi, const std::string& what);

// A key written as after "1=" ("C", "#F", "bB"), or a usage error.
std::uint8_t parseKeyName(const std::string& text);

// Text for the song (a title, a line's name, lyrics) must be UTF-8, or it is a usage error.
void checkUtf8Text(const std::string& text);

// A check for an option's every value: the parser's usage error becomes CLI11's message.
CLI::Validator checkedBy(std::function<void(const std::string&)> parse);

// The input song, the first argument of most commands.
CLI::Option* addSongArgument(CLI::App& command, std::string& path);

// An option with a number in [lo, hi]; when it is given more than once, the last one counts.
CLI::Option* addNumberOption(CLI::App& command, const std::string& names, int& value, int lo,
                             int hi, const std::string& help);

// A text option; when it is given more than once, the last one counts.
CLI::Option* addTextOption(CLI::App& command, const std::string& names, std::string& value,
                           const std::string& help);

// The start-up song replaced by the song file at path; on failure the reason
// goes to stderr after the message and false comes back.
bool openSongFile(Song& song, UiHost& ui, const std::string& path, std::string_view command);

}  // namespace lumora::cli
