/*
 * Provides the measure-mark and note-mark options of the edit command. Each parser splits its
 * argument into ':' fields and checks the numbers and names when the command line is read,
 * throwing UsageError on bad input. It returns a MarkOperation that runs later on an EditContext.
 * Measure operations go through onMeasures, which maps measure numbers to indices against the song
 * as it is when the operation runs. Note operations go through onNote, which puts the editor's
 * refusals on stderr instead of failing. markOptions hands the table of options to the command.
 */
#include "cli/MarkOperations.h"

#include <array>
#include <iostream>
#include <vector>

#include "cli/Command.h"
#include "editing/EditContext.h"
#include "editing/GraceText.h"
#include "editing/MarkCommands.h"
#include "editing/NoteMarkCommands.h"
#include "model/Song.h"
#include "score/SongReading.h"

namespace lumora::cli {

namespace {

// Splits at every colon and keeps empty fields: "3:" gives {"3", ""}, and an empty text gives one
// empty field. The field count must lie in lo..hi.
std::vector<std::string> fields(const std::string& text, std::size_t lo, std::size_t hi) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = text.find(':', start);
        // On the last field colon is npos, so substr takes the rest of the text.
        out.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos) {
            break;
        }
        start = colon + 1;
    }
    if (out.size() < lo || out.size() > hi) {
        throw UsageError{"'" + text + "' needs " + std::to_string(lo) +
                         (hi > lo ? " or " + std::to_string(hi) : std::string()) +
                         " fields separated by ':'"};
    }
    return out;
}

int parseMeasureNumber(const std::string& text) {
    return parseNumber(text, 0, kColumns, "a measure number (a pickup is 0, then from 1)");
}

void warn(const std::string& what) {
    std::cerr << "lumora-cli edit: " << what << '\n';
}

// The indices of the measures numbered first..last in the song, or nothing
// (said on stderr, as the editor's refusals are) when the song lacks them.
std::optional<std::pair<int, int>> measureIndices(const Song& song, int first, int last) {
    // Measure numbers start at 0 with a pickup and at 1 without. With 4 measures and no pickup,
    // 1..4 map to indices 0..3, and 5..5 is refused with "the song has measures 1..4".
    const SongReading r = readSong(song);
    const int offset = r.hasPickup ? 0 : 1;
    const int count = static_cast<int>(r.measures.size());
    const int a = first - offset;
    const int z = last - offset;
    if (a < 0 || z >= count || a > z) {
        const std::string shown = count == 0 ? std::string("no measures")
                                             : "measures " + std::to_string(offset) + ".." +
                                                   std::to_string(count - 1 + offset);
        warn("measures " + std::to_string(first) + ".." + std::to_string(last) + ": the song has " +
             shown);
        return std::nullopt;
    }
    return std::pair{a, z};
}

// Changes the marks of measures first..last with `change`, which is told the
// index and the measure's marks.
template <typename Change>
MarkOperation onMeasures(int first, int last, Change change) {
    // The range is resolved only when the operation runs, so it is checked against the song as it
    // is at that moment.
    return [=](EditContext& ctx) {
        const auto range = measureIndices(ctx.song, first, last);
        if (!range) {
            return;
        }
        for (int i = range->first; i <= range->second; ++i) {
            // change gets the measure's place in the range and the place of the last one, so
            // measures 3..5 give (0,2), (1,2) and (2,2). The marks are changed on a copy and then
            // written back with setMarksOfMeasure.
            MeasureMarks marks = *marksOfMeasure(ctx.song, i);
            change(i - range->first, range->second - range->first, marks);
            setMarksOfMeasure(ctx, i, marks);
        }
    };
}

std::pair<int, int> parseRange(const std::vector<std::string>& f) {
    const int first = parseMeasureNumber(f[0]);
    const int last = parseMeasureNumber(f[1]);
    // Order is checked here at parse time; whether the measures exist is checked only when the
    // operation runs.
    if (last < first) {
        throw UsageError{"the measures " + f[0] + ":" + f[1] + " are not in order"};
    }
    return {first, last};
}

MarkOperation parseRepeat(const std::string& arg) {
    const auto f = fields(arg, 2, 3);
    const auto [first, last] = parseRange(f);
    // Without a third field the repeat gets kMinRepeatPasses passes.
    const int passes =
        f.size() == 3 ? parseNumber(f[2], kMinRepeatPasses, kMaxRepeatPasses, "a number of passes")
                      : kMinRepeatPasses;
    return onMeasures(first, last, [=](int at, int lastAt, MeasureMarks& m) {
        // For a one-measure range, at and lastAt are both 0, so that measure gets both the start
        // and the end of the repeat.
        if (at == 0) {
            m.repeatStart = true;
        }
        if (at == lastAt) {
            m.repeatEnd = true;
            m.repeatPasses = passes;
        }
    });
}

MarkOperation parseEnding(const std::string& arg) {
    const auto f = fields(arg, 3, 3);
    const auto [first, last] = parseRange(f);
    const auto endings = parseEndingList(f[2]);
    if (!endings) {
        throw UsageError{"'" + f[2] + "' is no list of endings (1..8, separated by ',')"};
    }
    // Every measure of the range gets the same list of endings.
    return onMeasures(first, last, [e = *endings](int, int, MeasureMarks& m) { m.endings = e; });
}

MarkOperation parseJump(const std::string& arg) {
    const auto f = fields(arg, 2, 2);
    const int measure = parseMeasureNumber(f[0]);
    const std::string& kind = f[1];
    // segno and coda are flags at the measure's start. They are tested before parseJumpName, so
    // they never reach it.
    if (kind == "segno" || kind == "coda") {
        const bool segno = kind == "segno";
        return onMeasures(measure, measure, [segno](int, int, MeasureMarks& m) {
            (segno ? m.segno : m.coda) = true;
        });
    }
    const auto jump = parseJumpName(kind);
    if (!jump) {
        throw UsageError{"'" + kind +
                         "' is no jump (segno coda tocoda fine dc dcalfine dcalcoda ds dsalfine "
                         "dsalcoda)"};
    }
    // A measure holds one jump, so a new one replaces the old.
    return onMeasures(measure, measure, [j = *jump](int, int, MeasureMarks& m) { m.jump = j; });
}

MarkOperation parseBarline(const std::string& arg) {
    const auto f = fields(arg, 2, 2);
    const int measure = parseMeasureNumber(f[0]);
    // The style starts as Plain, so "plain" only has to pass the check below.
    BarStyle style = BarStyle::Plain;
    if (f[1] == "double") {
        style = BarStyle::Double;
    } else if (f[1] == "final") {
        style = BarStyle::Final;
    } else if (f[1] != "plain") {
        throw UsageError{"'" + f[1] + "' is no bar line (plain, double or final)"};
    }
    return onMeasures(measure, measure, [style](int, int, MeasureMarks& m) { m.bar = style; });
}

MarkOperation parseClearMarks(const std::string& arg) {
    const auto f = fields(arg, 2, 2);
    const auto [first, last] = parseRange(f);
    // Resets every mark of each measure to MeasureMarks' defaults: repeats, passes, endings,
    // segno, coda, jump and bar style.
    return onMeasures(first, last, [](int, int, MeasureMarks& m) { m = MeasureMarks{}; });
}

// A length in quarters: "1/2" an eighth, "1" a quarter, "3/2" a dotted quarter.
MarkOperation parsePickup(const std::string& arg) {
    const std::size_t slash = arg.find('/');
    const int numerator = parseNumber(arg.substr(0, slash), 0, 64, "a pickup length");
    const int denominator = slash == std::string::npos
                                ? 1
                                : parseNumber(arg.substr(slash + 1), 1, 64, "a pickup length");
    // A quarter is 96 units, so "3/2" gives 3*96/2 = 144 units and "1/2" gives 48. The division
    // must be exact and the result a multiple of kLengthStep. Without a slash the whole text is
    // the numerator and the denominator is 1, so "0" gives 0 units.
    if ((numerator * 96) % denominator != 0 || (numerator * 96 / denominator) % kLengthStep != 0) {
        throw UsageError{"a pickup of " + arg + " quarters is no whole number of 32nds"};
    }
    const int units = numerator * 96 / denominator;
    return [units](EditContext& ctx) { setPickup(ctx, units); };
}

// LINE:COL of a note, as --write numbers them.
std::pair<int, int> parseNoteCell(const std::string& line, const std::string& col) {
    return {parseNumber(line, 0, kLines - 1, "a line"),
            parseNumber(col, 0, kLastColumn, "a column")};
}

// Takes a plain function pointer plus one int. Each kind of note change passes its mark, dynamic,
// hairpin or end column as that int and casts it back, so one wrapper serves them all.
MarkOperation onNote(int line, int col, NoteMarkResult (*change)(EditContext&, int, int, int),
                     int value) {
    return [=](EditContext& ctx) {
        const NoteMarkResult result = change(ctx, line, col, value);
        // A refusal is written to stderr through noteMarkRefusal rather than thrown.
        if (result != NoteMarkResult::Done) {
            warn(noteMarkRefusal(result, line, col));
        }
    };
}

MarkOperation parseNoteMark(const std::string& arg) {
    const auto f = fields(arg, 3, 3);
    const auto [line, col] = parseNoteCell(f[0], f[1]);
    // For none the int is unused, so 0 is passed.
    if (f[2] == "none") {
        return onNote(
            line, col,
            [](EditContext& ctx, int l, int c, int) { return clearNoteMarks(ctx, l, c); }, 0);
    }
    const auto mark = parseNoteMarkName(f[2]);
    if (!mark) {
        throw UsageError{"'" + f[2] +
                         "' is no mark (fermata breath staccato accent tenuto trill, or none)"};
    }
    return onNote(
        line, col,
        [](EditContext& ctx, int l, int c, int m) {
            return setNoteMark(ctx, l, c, static_cast<NoteMark>(m), true);
        },
        static_cast<int>(*mark));
}

MarkOperation parseDynamic(const std::string& arg) {
    const auto f = fields(arg, 3, 3);
    const auto [line, col] = parseNoteCell(f[0], f[1]);
    if (f[2] == "none") {
        return onNote(
            line, col,
            [](EditContext& ctx, int l, int c, int) {
                // The hairpin is cleared only when clearing the dynamic succeeded; otherwise the
                // first refusal is returned.
                const NoteMarkResult r = setNoteDynamic(ctx, l, c, Dynamic::None);
                return r == NoteMarkResult::Done ? setNoteHairpin(ctx, l, c, Hairpin::None) : r;
            },
            0);
    }
    // Hairpin names are tried before dynamic names, so a name that both accept is taken as a
    // hairpin.
    if (const auto hairpin = parseHairpinName(f[2])) {
        return onNote(
            line, col,
            [](EditContext& ctx, int l, int c, int h) {
                return setNoteHairpin(ctx, l, c, static_cast<Hairpin>(h));
            },
            static_cast<int>(*hairpin));
    }
    const auto dynamic = parseDynamicName(f[2]);
    if (!dynamic) {
        throw UsageError{"'" + f[2] +
                         "' is no dynamic (pp p mp mf f ff sf, cresc dim end, or none)"};
    }
    return onNote(
        line, col,
        [](EditContext& ctx, int l, int c, int d) {
            return setNoteDynamic(ctx, l, c, static_cast<Dynamic>(d));
        },
        static_cast<int>(*dynamic));
}

MarkOperation parseSlur(const std::string& arg) {
    const auto f = fields(arg, 3, 3);
    const auto [line, first] = parseNoteCell(f[0], f[1]);
    const int last = parseNumber(f[2], 0, kLastColumn, "a column");
    // A slur needs at least two columns, so "0:4:4" is refused.
    if (last <= first) {
        throw UsageError{"the slur's columns " + f[1] + ":" + f[2] + " are not in order"};
    }
    return onNote(
        line, first,
        [](EditContext& ctx, int l, int c, int end) { return setSlur(ctx, l, c, end); }, last);
}

MarkOperation parseGrace(const std::string& arg) {
    const auto f = fields(arg, 3, 3);
    const auto [line, col] = parseNoteCell(f[0], f[1]);
    GraceNotes graces;
    if (f[2] != "none") {
        const auto parsed = parseGraceText(f[2]);
        if (!parsed) {
            throw UsageError{"'" + f[2] +
                             "' is no grace notes (one to four degrees 1..7, each with # b or "
                             "♮ before it and ' or , after it; / first for short ones; or none)"};
        }
        graces = *parsed;
    }
    // This does not go through onNote, because the grace notes are not an int. For "none" it
    // passes a default-constructed GraceNotes.
    return [=](EditContext& ctx) {
        const NoteMarkResult result = setGraceNotes(ctx, line, col, graces);
        if (result != NoteMarkResult::Done) {
            warn(noteMarkRefusal(result, line, col));
        }
    };
}

// Each entry gives the option, the placeholder for its value, the help text and the parser that
// runs on its argument.
constexpr auto kOptions = std::to_array<MarkOption>({
    {"--repeat", "M1:M2[:N]", "repeat measures M1..M2 (‖: before M1, :‖ after M2; N passes, 2..9)",
     parseRepeat},
    {"--ending", "M1:M2:N", "put measures M1..M2 under the ending N (1, 2, 1,3 ...)", parseEnding},
    {"--jump", "M:KIND",
     "a Segno or Coda at the start of measure M, or a jump at its end: segno coda tocoda fine dc "
     "dcalfine dcalcoda ds dsalfine dsalcoda",
     parseJump},
    {"--barline", "M:STYLE", "the bar line after measure M: plain, double or final", parseBarline},
    {"--pickup", "LENGTH",
     "make the first measure a pickup of LENGTH quarters (1/2, 1, 3/2 ...; 0 for none)",
     parsePickup},
    {"--clear-marks", "M1:M2", "take every mark off measures M1..M2", parseClearMarks},
    {"--slur", "LINE:COL1:COL2", "slur the notes of LINE from column COL1 to column COL2",
     parseSlur},
    {"--mark", "LINE:COL:KIND",
     "put a mark on the note at LINE:COL: fermata breath staccato accent tenuto trill (none "
     "takes its marks, dynamic and hairpin off)",
     parseNoteMark},
    {"--dynamic", "LINE:COL:KIND",
     "put a dynamic on the note at LINE:COL: pp p mp mf f ff sf, start a hairpin (cresc dim) or "
     "end one (end); none takes them off",
     parseDynamic},
    {"--grace", "LINE:COL:NOTES",
     "put grace notes before the note at LINE:COL: degrees as typed (5, 65, #4', 1,), / first "
     "for short, slashed ones (/5); none takes them off",
     parseGrace},
});

}  // namespace

// The span refers to the static table, so it stays valid for the whole program.
std::span<const MarkOption> markOptions() {
    return kOptions;
}

}  // namespace lumora::cli
