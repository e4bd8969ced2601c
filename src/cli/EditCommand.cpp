/*
 * Builds the edit command, which opens a song, applies a list of operations to it and saves it to
 * the -o path. Each operation option parses its value while the command line is read, so a bad
 * value becomes a usage error before any file is touched. When the command runs, those values are
 * parsed again, this time into Operation closures over an EditSession. The closures are put in
 * command-line order using CLI11's parse order, and each reaches the song through the editor's own
 * entry points: the note writer, key presses, tool clicks, and dialogs answered in advance.
 */
#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "arrangement/ArrangementStyle.h"
#include "cli/CliUiHost.h"
#include "cli/Command.h"
#include "cli/LyricsOperations.h"
#include "cli/MarkOperations.h"
#include "editing/ApplyTool.h"
#include "editing/EditContext.h"
#include "editing/LineProperties.h"
#include "editing/LyricsLine.h"
#include "editing/MeasureEdit.h"
#include "editing/TextEntry.h"
#include "files/SongFileIO.h"
#include "files/SongInfoSection.h"
#include "harmony/Accompaniment.h"
#include "model/LineKinds.h"
#include "model/SongLifecycle.h"
#include "model/Utf8.h"
#include "playback/PlaybackState.h"
#include "score/SongReading.h"

namespace lumora::cli {

namespace {

// Everything the operations of one edit work on.
struct EditSession {
    // Records the lyric boxes, chord requests and drum requests that clicks open, and hands over
    // answers queued before a click. Messages also go to stderr.
    CliUiHost ui;
    Song song;
    PlaybackState playback;
    // Tool, mode and cursor state, carried from one operation to the next. It is shared by --tool,
    // --keys, --cursor and every operation that clicks a cell.
    EditState state;
    ScrollPosition scroll;  // always at the top left
    MelodyTally tally;
    // Declared after song, playback and ui so those members already exist when the context is
    // initialized from them.
    EditContext ctx{song, playback, ui};
    // Stays empty until a --copy succeeds. A later --copy that fails leaves the earlier block in
    // place.
    std::optional<MeasureBlock> copied;  // what --copy took last
};

using Operation = std::function<void(EditSession&)>;

// Splits at the first count - 1 colons only, so the last field keeps any further colons. For
// example, "2:5:a:b" with count 3 gives "2", "5" and "a:b". Too few fields is a usage error.
std::vector<std::string> splitFields(const std::string& text, std::size_t count) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (fields.size() + 1 < count) {
        const std::size_t colon = text.find(':', start);
        if (colon == std::string::npos) {
            break;
        }
        fields.push_back(text.substr(start, colon - start));
        start = colon + 1;
    }
    fields.push_back(text.substr(start));
    // Only too few fields can reach the throw, because the loop never produces more than count.
    if (fields.size() != count) {
        throw UsageError{"'" + text + "' needs " + std::to_string(count) +
                         " fields separated by ':'"};
    }
    return fields;
}

int parseLine(const std::string& text) {
    return parseNumber(text, 0, kLines - 1, "a line");
}
// The wide range accepts columns outside the score, so the operation that uses the column, not the
// parser, deals with them.
int parseColumn(const std::string& text) {
    return parseNumber(text, -1000, kLastColumn + 1000, "a column");
}

// Decodes into code points. Several parsers call this only to reject text that is not UTF-8, and
// discard the result.
std::u32string parseText(const std::string& text) {
    auto decoded = fromUtf8(text);
    if (!decoded) {
        throw UsageError{"text must be UTF-8"};
    }
    return *decoded;
}

// Resets the scroll to the top left so that the cursor row and column name the cell itself. Every
// clicking operation places the cursor this way before it clicks.
void placeCursor(EditSession& s, int line, int col) {
    s.scroll = ScrollPosition{};
    s.state.CursorRow = static_cast<std::int16_t>(line);
    s.state.CursorColumn = static_cast<std::int16_t>(col);
}

// What the editor itself can hand to the note writer: no bar lines, no unknown
// codes, flags only where they mean something.
bool isWritableNoteByte(std::uint8_t note) {
    // The flags are checked against the code taken from the byte. A bar line or any code past the
    // octave mark is refused outright.
    const std::uint8_t code = cellCode(note);
    if (code > kCodeOctaveMark || code == kCodeBar) {
        return false;
    }
    // The triplet flag is accepted only on codes 1..8.
    if ((note & kFlagTriplet) != 0 && (code < 1 || code > 8)) {
        return false;
    }
    // The tie flag is accepted only on codes 2..8, which is narrower than the triplet flag's
    // range.
    return (note & kFlagTie) == 0 || (code >= 2 && code <= 8);
}

// A warning does not stop the edit: the current operation returns, the next one runs, and the song
// is still saved.
void warn(const std::string& what) {
    std::cerr << "lumora-cli edit: " << what << '\n';
}

// The note byte is checked before the attribute is parsed. The attribute accepts any byte value.
Operation parseWrite(const std::string& arg) {
    const auto f = splitFields(arg, 4);
    const int line = parseLine(f[0]);
    const int col = parseColumn(f[1]);
    const auto note = static_cast<std::uint8_t>(parseNumber(f[2], 0, 255, "a note byte"));
    if (!isWritableNoteByte(note)) {
        throw UsageError{"note byte " + f[2] +
                         " is no character the editor writes (0..18 but 12; triplet flag 0x40 "
                         "on rests and notes, tie flag 0x20 on notes only)"};
    }
    const auto attr = static_cast<std::uint8_t>(parseNumber(f[3], 0, 255, "an attribute byte"));
    // Writes through the line's writeYin with the edit context, as the editor does, rather than
    // setting the grid cell directly.
    return [=](EditSession& s) {
        s.song.Tracks[static_cast<std::size_t>(line)].writeYin(
            s.ctx, static_cast<std::int16_t>(col), note, attr);
    };
}

// Words are split on whitespace, so an empty value gives an operation that presses nothing.
Operation parseKeys(const std::string& arg) {
    std::vector<EditKey> keys;
    std::istringstream words(arg);
    for (std::string word; words >> word;) {
        const EditKey key = editKeyFromName(word);
        if (key == EditKey::Other) {
            throw UsageError{"unknown key '" + word + "' (Esc Q Space 0-9 D E F . - T)"};
        }
        keys.push_back(key);
    }
    return [keys](EditSession& s) {
        for (EditKey key : keys) {
            // Each key goes through the editor's press handler in order, sharing the session's
            // state and scroll.
            pressKey(s.ctx, s.state, s.scroll, key);
        }
    };
}

Operation parseTool(const std::string& name) {
    // Time0..Time3 map to buttons 2..5; for example, Time1 is button 3. A refused click only
    // warns.
    if (name.size() == 5 && name.starts_with("Time") && name[4] >= '0' && name[4] <= '3') {
        const int button = name[4] - '0' + 2;
        return [button](EditSession& s) {
            if (!clickToolTime(s.state, button)) {
                warn("the button for three underlines is disabled in triplet mode");
            }
        };
    }
    // Tries the name on a scratch state, so an unknown name is a usage error at parse time and the
    // session is left untouched.
    EditState probe;
    if (!clickTool(probe, name) && !clickToolDian(probe, name)) {
        throw UsageError{"unknown toolbar button '" + name + "'"};
    }
    return [name](EditSession& s) {
        // The name is either a tool or a dot button. clickToolDian is tried only when clickTool
        // does not take the name.
        if (!clickTool(s.state, name)) {
            clickToolDian(s.state, name);
        }
    };
}

Operation parseKind(const std::string& arg) {
    const auto f = splitFields(arg, 2);
    const int line = parseLine(f[0]);
    const std::string kind = f[1];
    // The line and the kind are checked together at parse time, through the same test that decides
    // which kinds may be chosen.
    if (!isSelectableKind(line, kind)) {
        throw UsageError{"line " + f[0] + " cannot be given the kind '" + kind +
                         "' (lines 2..20: 旋律, 打击乐器, 歌词)"};
    }
    return [line, kind](EditSession& s) { setLineKind(s.ctx, line, kind); };
}

Operation parseLyrics(const std::string& arg) {
    const auto f = splitFields(arg, 3);
    const int line = parseLine(f[0]);
    const int col = parseColumn(f[1]);
    const std::u32string typed = parseText(f[2]);
    return [=](EditSession& s) {
        // Counts the lyric boxes before the click. If no new box appears, the click opened none.
        const std::size_t opened = s.ui.lyricBoxes.size();
        placeCursor(s, line, col);
        // The click applies the current tool, so on a melody line it can also write into the cell
        // before the box opens.
        ApplyTool(s.ctx, s.state, s.scroll);
        if (s.ui.lyricBoxes.size() == opened) {
            warn("no lyric box opens at " + f[0] + ":" + f[1]);
            return;
        }
        // As in the box: a verse flows as typed, column by column it turns full-width.
        const LyricBox& box = s.ui.lyricBoxes.back();
        // The box is closed at once with the typed text. Nothing is left open for later
        // operations.
        closeLyricBox(s.song, box, box.flows() ? typed : toFullWidth(typed), s.ui);
    };
}

Operation parseChord(const std::string& arg) {
    const auto f = splitFields(arg, 3);
    const int col = parseColumn(f[0]);
    const ChordChoice choice{
        static_cast<std::uint8_t>(parseNumber(f[1], 0, 255, "a chord code")),
        static_cast<std::uint8_t>(parseNumber(f[2], 0, 255, "a pattern number"))};
    return [=](EditSession& s) {
        const std::size_t asked = s.ui.chordRequests.size();
        // Queues the answer before the click so that the dialog the click opens takes it. Clearing
        // the queue afterwards stops a later dialog from reusing it.
        s.ui.chordAnswers.assign(1, choice);
        placeCursor(s, kChordLine, col);
        ApplyTool(s.ctx, s.state, s.scroll);
        s.ui.chordAnswers.clear();
        // No new request means the click opened no dialog, and the queued choice went unused.
        if (s.ui.chordRequests.size() == asked) {
            warn("no chord dialog opens at column " + f[0]);
        }
    };
}

Operation parseDrum(const std::string& arg) {
    const auto f = splitFields(arg, 3);
    const int line = parseLine(f[0]);
    const int col = parseColumn(f[1]);
    const auto pattern = static_cast<std::uint8_t>(parseNumber(f[2], 0, 255, "a pattern number"));
    return [=](EditSession& s) {
        const std::size_t asked = s.ui.drumRequests.size();
        // Queued and cleared around the click, as for chords.
        s.ui.drumAnswers.assign(1, pattern);
        placeCursor(s, line, col);
        ApplyTool(s.ctx, s.state, s.scroll);
        s.ui.drumAnswers.clear();
        if (s.ui.drumRequests.size() == asked) {
            warn("no drum-pattern dialog opens at " + f[0] + ":" + f[1]);
        }
    };
}

// A property of one line, as the property grid sets it.
Operation parseLineNumber(const std::string& arg, int lo, int hi, const std::string& what,
                          void (*set)(track&, int)) {
    // Shared by the volume, instrument and channel options. set is a plain function pointer, so
    // callers pass lambdas that capture nothing.
    const auto f = splitFields(arg, 2);
    const int line = parseLine(f[0]);
    const int value = parseNumber(f[1], lo, hi, what);
    // The value was range-checked at parse time, so the narrowing casts in the setters keep it
    // whole; a channel, for example, stays within 0..15.
    return [=](EditSession& s) { set(s.song.Tracks[static_cast<std::size_t>(line)], value); };
}

Operation parseCursor(const std::string& value) {
    const auto f = splitFields(value, 2);
    const int line = parseLine(f[0]);
    const int col = parseColumn(f[1]);
    // Only moves the cursor. A later --apply, --keys or other click acts there.
    return [=](EditSession& s) { placeCursor(s, line, col); };
}

Operation parseName(const std::string& value) {
    const auto f = splitFields(value, 2);
    const int line = parseLine(f[0]);
    const std::string name = f[1];
    // Called only to reject text that is not UTF-8. The name is stored as the original bytes.
    parseText(name);
    return [=](EditSession& s) { s.song.Tracks[static_cast<std::size_t>(line)].name = name; };
}

Operation parseVolume(const std::string& value) {
    return parseLineNumber(value, 0, kLoudestVolume, "a volume",
                           [](track& t, int v) { t.Volume = static_cast<std::int16_t>(v); });
}

Operation parseInstrument(const std::string& value) {
    return parseLineNumber(value, 0, 127, "an instrument",
                           [](track& t, int v) { t.yueqi_bianhao = static_cast<std::int16_t>(v); });
}

Operation parseChannel(const std::string& value) {
    return parseLineNumber(value, 0, 15, "a channel",
                           [](track& t, int v) { t.Chanel = static_cast<std::uint8_t>(v); });
}

Operation parseTitle(const std::string& value) {
    // Same UTF-8 check. The title also names the song when applyAndSave saves it.
    parseText(value);
    return [title = value](EditSession& s) { s.song.SongHeader.Title = title; };
}

// An empty text clears the credit.
template <std::string SongInfo::*Text>
Operation parseInfo(const std::string& value) {
    // Uses the song-info section's own check, so text that section would refuse is a usage error
    // here.
    if (std::string fault = songInfoTextFault(value); !fault.empty()) {
        throw UsageError{"'" + value + "' " + fault};
    }
    // The member pointer selects which credit the shared code sets; for example,
    // parseInfo<&SongInfo::words> sets the words credit.
    return [value](EditSession& s) { s.song.Extras.info.*Text = value; };
}

Operation parseSetKey(const std::string& value) {
    const std::uint8_t diao = parseKeyName(value);
    // Goes through changeSongKey with the context rather than writing the header's key.
    return [diao](EditSession& s) { changeSongKey(s.ctx, diao); };
}

Operation parseTempo(const std::string& value) {
    // Checked against kSlowestTempo..kFastestTempo, then stored straight into the header.
    const int tempo = parseNumber(value, kSlowestTempo, kFastestTempo, "the tempo");
    return [tempo](EditSession& s) { s.song.SongHeader.Tempo = static_cast<std::int16_t>(tempo); };
}

Operation parseStyle(const std::string& value) {
    const ArrangementStyle* style = findStyle(value);
    if (style == nullptr) {
        // The usage error lists every style id from the styles table, separated by spaces.
        std::string ids;
        for (const ArrangementStyle& s : arrangementStyles()) {
            ids += (ids.empty() ? "" : " ") + std::string(s.id);
        }
        throw UsageError{"unknown style '" + value + "' (" + ids + ")"};
    }
    // Uses the session's tally, the same one the auto-chords and auto-bass operations use.
    return [style](EditSession& s) { applyStyle(s.ctx, s.tally, *style); };
}

// A measure number of the command line, counted from 1, or "end".
struct MeasureNumber {
    // Measure numbers can only be 1 or more, so 0 is free to stand for "end".
    int number = 0;  // 0 for "end"

    // The measure it names in the song: "end" is the last measure, or with
    // afterLast the place after it.
    int in(const Song& song, bool afterLast) const {
        // For example, with 5 measures "end" is 5 inside a range and 6 as an insertion point, so
        // inserting before "end" appends after the last measure.
        if (number > 0) {
            return number;
        }
        // An empty song gives 0 here for a range, or 1 for an insertion point.
        return measureCount(song) + (afterLast ? 1 : 0);
    }
    std::string text() const { return number > 0 ? std::to_string(number) : "end"; }
};

std::string rangeText(MeasureNumber first, MeasureNumber last) {
    return first.text() + ".." + last.text();
}

MeasureNumber parseMeasure(const std::string& text) {
    if (text == "end") {
        return {};
    }
    // Only 1..kColumns is checked here. Whether the song has that measure is checked when the
    // operation runs, against the song as earlier operations left it.
    return {parseNumber(text, 1, kColumns, "a measure number (from 1) or 'end'")};
}

// FIRST:LAST, both included; "end" stands for the last measure.
std::pair<MeasureNumber, MeasureNumber> parseMeasureRange(const std::string& arg) {
    const auto f = splitFields(arg, 2);
    const MeasureNumber first = parseMeasure(f[0]);
    const MeasureNumber last = parseMeasure(f[1]);
    // Order is checked only when both ends are numbers. "end" depends on the song at run time, so
    // "3:end" passes here even for a shorter song, and the operation then deals with it.
    if (first.number > 0 && last.number > 0 && first.number > last.number) {
        throw UsageError{"the measures " + arg + " are not in order"};
    }
    return {first, last};
}

void warnNoMeasures(const Song& song, const std::string& what) {
    // For example, with 4 measures the warning reads "no measures 5..6 in the song, which has
    // measures 1..4".
    const int count = measureCount(song);
    warn("no " + what + " in the song, which has " +
         (count == 0 ? std::string("no measures") : "measures 1.." + std::to_string(count)));
}

// A refused paste or insertion: a message box has told why, or there is no such place.
void reportInsert(const Song& song, MeasureEditResult result, MeasureNumber before) {
    // Other results stay silent here. Any refusal other than BadRange has already been reported
    // through the UI host's message.
    if (result == MeasureEditResult::BadRange) {
        warnNoMeasures(song, "place before measure " + before.text());
    }
}

Operation parseCopy(const std::string& arg) {
    const auto [first, last] = parseMeasureRange(arg);
    return [=](EditSession& s) {
        // "end" is resolved now, against the song as the earlier operations left it.
        const MeasureRange range{first.in(s.song, false), last.in(s.song, false)};
        // A range that copyMeasures refuses leaves any earlier copy in place.
        if (auto block = copyMeasures(s.song, range)) {
            s.copied = std::move(block);
        } else {
            warnNoMeasures(s.song, "measures " + rangeText(first, last));
        }
    };
}

Operation parsePasteBefore(const std::string& arg) {
    const MeasureNumber before = parseMeasure(arg);
    return [=](EditSession& s) {
        // The command line already requires a --copy before this option. This check catches a
        // --copy that copied nothing.
        if (!s.copied) {
            warn("nothing was copied to paste");
            return;
        }
        // afterLast is true, so "end" means the place after the last measure.
        reportInsert(s.song, insertMeasures(s.ctx, before.in(s.song, true), *s.copied), before);
    };
}

Operation parseInsertMeasures(const std::string& arg) {
    const auto f = splitFields(arg, 2);
    const MeasureNumber before = parseMeasure(f[0]);
    const int count = parseNumber(f[1], 1, kColumns, "a number of measures");
    return [=](EditSession& s) {
        // emptyMeasures builds a block of count blank measures, which is inserted the same way as
        // a copied block.
        reportInsert(s.song,
                     insertMeasures(s.ctx, before.in(s.song, true), emptyMeasures(s.song, count)),
                     before);
    };
}

Operation parseDeleteMeasures(const std::string& arg) {
    const auto [first, last] = parseMeasureRange(arg);
    return [=](EditSession& s) {
        const MeasureRange range{first.in(s.song, false), last.in(s.song, false)};
        // Only BadRange is reported. Other results pass silently.
        if (deleteMeasures(s.ctx, range) == MeasureEditResult::BadRange) {
            warnNoMeasures(s.song, "measures " + rangeText(first, last));
        }
    };
}

// M:TEXT, M numbered as the status bar shows measures (a pickup is 0).
Operation parseJianpu(const std::string& arg) {
    const auto f = splitFields(arg, 2);
    const int number =
        parseNumber(f[0], 0, kColumns, "a measure number (a pickup is 0, then from 1)");
    // Checks the text is UTF-8 only. Jianpu syntax errors come from the writer at run time.
    parseText(f[1]);
    return [number, text = f[1]](EditSession& s) {
        const SongReading r = readSong(s.song);
        // Measures are numbered as the status bar shows them, so first is 0 for a song that starts
        // with a pickup and 1 otherwise. An empty song counts from 1.
        const int first = r.measures.empty() ? 1 : r.measures.front().number;
        const int index = number - first;
        const auto count = static_cast<int>(r.measures.size());
        // index == count is accepted: writing then starts just past the last measure, and measures
        // are added. For example, measures 0..3 (count 4) accept M from 0 to 4.
        if (index < 0 || index > count) {
            warn("no measure " + std::to_string(number) + " to write from: the song has " +
                 (count == 0 ? std::string("no measures")
                             : "measures " + std::to_string(first) + ".." +
                                   std::to_string(first + count - 1)));
            return;
        }
        // index counts from the song's first measure, pickup included.
        const TextPreview written = writeJianpuText(s.ctx, kMainMelodyLine, index, text);
        if (!written.ok()) {
            // Told as the entry line tells it, and nothing written.
            std::cerr << written.error << '\n';
        }
    };
}

// Operations that take a value, by name, with the form of the value and what they do.
struct ValueOperation {
    const char* name;
    // Shown as the option's type name in the help.
    const char* value;
    const char* help;
    // Called once when the command line is read, only to validate, and again when the command
    // runs, to build the operation.
    Operation (*parse)(const std::string& value);
};

// Each entry becomes a repeatable option. Its values run interleaved with every other operation in
// command-line order.
constexpr auto kValueOperations = std::to_array<ValueOperation>({
    {"--write", "LINE:COL:NOTE:ATTR", "write a character through the note writer", parseWrite},
    {"--cursor", "LINE:COL", "put the edit cursor on a cell", parseCursor},
    {"--keys", "\"K K ...\"", "press keys: Esc Q Space 0-9 D E F . (dot) - (dash) T (triplets)",
     parseKeys},
    {"--tool", "NAME",
     "click a toolbar button: Kong Rubber Y0..Y7 Y# Yb YHuanYuan YFuDian YFuHeng YYueQi YSuDu "
     "YYinLiang Y8Du Y3LianYin YLianYin KongDian X1Dian..X3Dian S1Dian..S3Dian Time0..Time3",
     parseTool},
    {"--kind", "LINE:KIND", "give line 2..20 the kind 旋律, 打击乐器 or 歌词", parseKind},
    {"--lyrics", "LINE:COL:TEXT",
     "type TEXT into the lyric box of COL's measure: a verse onto its notes, or one character "
     "per column in a measure without notes (clicks like --apply: on a melody line the "
     "current tool is applied)",
     parseLyrics},
    {"--chord", "COL:CODE:PATTERN",
     "click a cell of the chord line and choose a chord (clicks like --apply)", parseChord},
    {"--drum", "LINE:COL:PATTERN",
     "click a cell of a drum line and choose a pattern (clicks like --apply)", parseDrum},
    {"--name", "LINE:TEXT", "name a line", parseName},
    {"--volume", "LINE:N", "set a line's volume (0..127)", parseVolume},
    {"--instrument", "LINE:N", "set a line's instrument (0..127)", parseInstrument},
    {"--channel", "LINE:N", "set a line's MIDI channel (0..15)", parseChannel},
    {"--title", "TEXT", "set the song's title", parseTitle},
    {"--subtitle", "TEXT", "set the subtitle, printed under the title",
     parseInfo<&SongInfo::subtitle>},
    {"--words", "TEXT", "set who wrote the words", parseInfo<&SongInfo::words>},
    {"--music", "TEXT", "set who wrote the music", parseInfo<&SongInfo::music>},
    {"--arranger", "TEXT", "set who arranged the song", parseInfo<&SongInfo::arranger>},
    {"--tempo", "N", "set the tempo (60..200)", parseTempo},
    {"--set-key", "K", "change the key (chords move with the key)", parseSetKey},
    {"--style", "ID",
     "arrange the song in a style: POP1 POP2 Rock1 Rock2 Rock3 Jazz1 Jazz2 Country1 (any case)",
     parseStyle},
    {"--text", "M:TEXT",
     "write jianpu TEXT (as copied measures read: 1 2 3_ 4_ | 5 - - - |) into the main melody "
     "from measure M (as shown: a pickup is 0) on; past the end measures are added",
     parseJianpu},
    {"--copy", "M1:M2",
     "copy measures M1..M2 (from 1; 'end' is the last measure) for --paste-before", parseCopy},
    {"--paste-before", "M",
     "insert the measures of the last --copy before measure M ('end': after the last one)",
     parsePasteBefore},
    {"--insert-measures", "M:N",
     "insert N empty measures before measure M ('end': after the last one)", parseInsertMeasures},
    {"--delete-measures", "M1:M2", "delete measures M1..M2 ('end' is the last measure)",
     parseDeleteMeasures},
});

// Operations without a value, by name.
struct PlainOperation {
    const char* name;
    const char* help;
    void (*run)(EditSession& s);
};

// Flags without values. Each occurrence in the parse order adds one run, so --apply given twice
// applies twice.
constexpr auto kPlainOperations = std::to_array<PlainOperation>({
    {"--apply", "apply the tool at the cursor",
     [](EditSession& s) { ApplyTool(s.ctx, s.state, s.scroll); }},
    {"--auto-chords", "the automatic chords", [](EditSession& s) { autoHexian(s.ctx, s.tally); }},
    {"--auto-bass", "the automatic bass line",
     [](EditSession& s) { autoBassLine(s.ctx, s.tally); }},
    {"--auto-drums", "the automatic drums", [](EditSession& s) { AutoDrums(s.ctx); }},
});

// Runs the operations in order on a fresh session, then saves even when some operations only
// warned. Only a failed open or a failed save gives the file-error status.
int applyAndSave(const std::string& in, const std::string& out,
                 const std::vector<Operation>& operations) {
    EditSession session;
    if (!openSongFile(session.song, session.ui, in, "edit")) {
        return kExitFileError;
    }
    for (const Operation& operation : operations) {
        operation(session);
    }
    // Saves under the song's title as it stands after the operations, including any --title.
    const FileOutcome saved =
        SaveSong(session.song, out, session.song.SongHeader.Title, session.ui);
    // Warnings from the save are printed but leave the exit status unchanged.
    for (const std::string& warning : saved.warnings) {
        std::cerr << "lumora-cli edit: " << warning << '\n';
    }
    if (!saved.ok) {
        std::cerr << "lumora-cli edit: " << saved.detail << '\n';
        return kExitFileError;
    }
    return kExitOk;
}

}  // namespace

Run defineEdit(CLI::App& command) {
    // Held through a shared_ptr because defineEdit returns before the command line is parsed, and
    // the returned work reads the parsed values from here afterwards.
    struct Options {
        std::string in;
        std::string out;
        // What each operation's option does with one of its values, or without one.
        std::map<const CLI::Option*, std::function<Operation(const std::string&)>> withValue;
        std::map<const CLI::Option*, void (*)(EditSession&)> plain;
    };
    auto o = std::make_shared<Options>();
    addSongArgument(command, o->in);
    // With TakeLast, a repeated -o keeps the last path.
    command.add_option("-o,--output", o->out, "the song file to write")
        ->type_name("OUT.MUS")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->required();
    // Every value is parsed once when the command line is read, so that a bad one is a usage error.
    const auto addOperation = [&](const char* name, const char* help, const char* value,
                                  std::function<Operation(const std::string&)> parse) {
        // TakeAll keeps every value in order. Each value is later handed out by position as its
        // occurrence comes up in the parse order.
        CLI::Option* option =
            command.add_option(name)
                ->description(help)
                ->type_name(value)
                ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                ->check(checkedBy([parse](const std::string& text) { parse(text); }));
        o->withValue.emplace(option, std::move(parse));
    };
    for (const ValueOperation& operation : kValueOperations) {
        addOperation(operation.name, operation.help, operation.value, operation.parse);
    }
    for (const MarkOption& mark : lyricsOptions()) {
        // Lyrics options come from their own table. Their operations take only the edit context,
        // so each one is wrapped to run on the session's ctx.
        addOperation(mark.name, mark.help, mark.value,
                     [parse = mark.parse](const std::string& value) -> Operation {
                         return [run = parse(value)](EditSession& s) { run(s.ctx); };
                     });
    }
    for (const MarkOption& mark : markOptions()) {
        // Mark options are wrapped the same way.
        addOperation(mark.name, mark.help, mark.value,
                     [parse = mark.parse](const std::string& value) -> Operation {
                         return [run = parse(value)](EditSession& s) { run(s.ctx); };
                     });
    }
    for (const PlainOperation& operation : kPlainOperations) {
        CLI::Option* option =
            command.add_flag(operation.name, operation.help)->disable_flag_override();
        o->plain.emplace(option, operation.run);
    }

    return [o, &command] {
        // CLI11 keeps each option's values apart; the order of the command line comes from the
        // order in which the values were parsed.
        std::vector<Operation> operations;
        // Counts the values each option has used, so the nth occurrence of an option in the parse
        // order takes its nth value. For example, "--write A --name B --write C" runs write A,
        // then name B, then write C.
        std::map<const CLI::Option*, std::size_t> used;
        bool copied = false;
        for (const CLI::Option* option : command.parse_order()) {
            // copied becomes true at the first --copy and stays true. A --paste-before seen before
            // it throws, which becomes a usage error.
            copied = copied || option->get_name() == "--copy";
            if (option->get_name() == "--paste-before" && !copied) {
                throw UsageError{"--paste-before needs a --copy before it"};
            }
            if (const auto parse = o->withValue.find(option); parse != o->withValue.end()) {
                operations.push_back(parse->second(option->results().at(used[option]++)));
            } else if (const auto run = o->plain.find(option); run != o->plain.end()) {
                operations.emplace_back(run->second);
            }
        }
        // Nothing has touched a file before this point, so a usage error found above leaves both
        // files as they were.
        return applyAndSave(o->in, o->out, operations);
    };
}

}  // namespace lumora::cli
