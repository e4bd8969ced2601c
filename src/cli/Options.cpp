/*
 * Holds the helpers the command definitions share. Number and key parsers throw UsageError. A
 * validator adapter turns those throws into CLI11 messages. Option builders keep the last value
 * given. openSongFile initialises a song, opens it and reports a failure on stderr. One parse
 * function serves both as the check while the command line is read and as the conversion when the
 * value is used, so bad text is reported before any work starts.
 */
#include <charconv>
#include <cstdint>
#include <iostream>
#include <string_view>

#include "cli/Command.h"
#include "files/SongFileIO.h"
#include "harmony/KeyChordCodes.h"
#include "model/SongLifecycle.h"
#include "model/Utf8.h"

namespace lumora::cli {

// Takes an optional leading minus, then decimal or 0x hexadecimal digits. With range -20..20,
// "-0x10" gives -16. "0x" alone is read as decimal and fails as not a number.
int parseNumber(const std::string& text, int lo, int hi, const std::string& what) {
    std::string_view digits = text;
    const bool negative = digits.starts_with('-');
    if (negative) {
        digits.remove_prefix(1);
    }
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    // The magnitude is read unsigned: a second sign is no digit, and a magnitude too large for
    // any type is reported instead of wrapping.
    std::uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    // An out-of-range result from from_chars is let through here so that it is reported below as a
    // range error, not as a non-number.
    if (digits.empty() || end != digits.data() + digits.size() ||
        (error != std::errc() && error != std::errc::result_out_of_range)) {
        throw UsageError{what + " must be a number, not '" + text + "'"};
    }
    // Every int fits in 32 bits; a larger magnitude lies outside any range asked for.
    constexpr std::uint64_t kLargest = std::uint64_t{1} << 32;
    std::int64_t value = static_cast<std::int64_t>(magnitude);
    // Only magnitudes below 2^32 are negated. Larger ones are rejected below by their size alone,
    // whatever the cast made of them.
    if (error == std::errc() && magnitude < kLargest && negative) {
        value = -value;
    }
    if (error != std::errc() || magnitude >= kLargest || value < lo || value > hi) {
        throw UsageError{what + " must lie in " + std::to_string(lo) + ".." + std::to_string(hi) +
                         ", not " + text};
    }
    return static_cast<int>(value);
}

std::uint8_t parseKeyName(const std::string& text) {
    const int diao = diaoFromName(text);
    if (diao < 0) {
        throw UsageError{"unknown key '" + text + "' (write it as after \"1=\": C, #F, bB ...)"};
    }
    return static_cast<std::uint8_t>(diao);
}

void checkUtf8Text(const std::string& text) {
    if (!fromUtf8(text)) {
        throw UsageError{"text must be UTF-8"};
    }
}

// An empty string tells CLI11 the value is valid, and a UsageError's message becomes the reported
// error. Other exceptions pass through.
CLI::Validator checkedBy(std::function<void(const std::string&)> parse) {
    return CLI::Validator(
        [parse = std::move(parse)](std::string& value) -> std::string {
            try {
                parse(value);
                return {};
            } catch (const UsageError& e) {
                return e.message;
            }
        },
        "");
}

CLI::Option* addSongArgument(CLI::App& command, std::string& path) {
    return command.add_option("IN.MUS", path, "the song file")->required();
}

CLI::Option* addNumberOption(CLI::App& command, const std::string& names, int& value, int lo,
                             int hi, const std::string& help) {
    // Messages use the part after the last comma, so "-n,--count" gives "--count". With no comma,
    // rfind yields npos, and npos + 1 wraps to 0, so the whole string is used.
    const std::string what = names.substr(names.rfind(',') + 1);
    return command
        .add_option_function<std::string>(
            names,
            [&value, lo, hi, what](const std::string& text) {
                value = parseNumber(text, lo, hi, what);
            },
            help)
        ->type_name("N")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(checkedBy(
            [lo, hi, what](const std::string& text) { parseNumber(text, lo, hi, what); }));
}

CLI::Option* addTextOption(CLI::App& command, const std::string& names, std::string& value,
                           const std::string& help) {
    return command.add_option(names, value, help)
        ->type_name("TEXT")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(checkedBy(checkUtf8Text));
}

bool openSongFile(Song& song, UiHost& ui, const std::string& path, std::string_view command) {
    InitSong(song, ui);
    const FileOutcome opened = OpenSong(song, path, ui);
    if (!opened.ok) {
        std::cerr << "lumora-cli " << command << ": " << opened.detail << '\n';
    }
    return opened.ok;
}

}  // namespace lumora::cli
