#include "cli/Command.h"

#include <iostream>

#include "files/SongFileIO.h"
#include "harmony/KeyChordCodes.h"
#include "model/SongLifecycle.h"

#include <charconv>
#include <string_view>

namespace lumora::cli {

// A decimal or 0x-prefixed hexadecimal number within [lo, hi].
int parseNumber(const std::string& text, int lo, int hi, const std::string& what) {
    int base = 10;
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && digits.front() == '-') {
        negative = true;
        digits.remove_prefix(1);
    }
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    long value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        throw UsageError{what + " must be a number, not '" + text + "'"};
    }
    if (negative) {
        value = -value;
    }
    if (value < lo || value > hi) {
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

bool openSongFile(Song& song, UiHost& ui, const std::string& path, std::string_view command) {
    InitSong(song, ui);
    const FileOutcome opened = OpenSong(song, path, ui);
    if (!opened.ok) {
        std::cerr << "lumora-cli " << command << ": " << opened.detail << '\n';
    }
    return opened.ok;
}

const std::string& optionValue(Args args, std::size_t& i) {
    if (i + 1 >= args.size()) {
        throw UsageError{"option " + args[i] + " needs a value"};
    }
    return args[++i];
}

}  // namespace lumora::cli
