/*
 * Builds the JSON that the command line prints for a song and for the program's tables, using
 * ordered_json so keys appear in the order they are inserted. songToJson writes the header, then
 * each of the kLines lines with its properties and non-empty cells, and adds syllables, note
 * marks, slurs and grace notes only where a line has them. It then adds song information and a
 * structure block only when they hold something. tablesToJson writes the named tables, their
 * patterns, the voicing rows with any nonzero slot, and the chord and key decoding of every byte
 * code. The song helpers work from readSong's SongReading, which supplies measures, play order and
 * note events.
 */
#include "cli/SongJson.h"

#include "editing/GraceText.h"
#include "harmony/KeyChordCodes.h"
#include "model/LineKinds.h"
#include "model/Utf8.h"
#include "score/PlayOrder.h"
#include "score/SongReading.h"

namespace lumora::cli {

namespace {

using Json = nlohmann::ordered_json;

// Trailing groups of length 0 are dropped, but empty groups before a used one stay as empty
// arrays: lengths {2, 0, 3, 0} give three groups, [[2 steps], [], [3 steps]].
template <std::size_t Patterns>
Json patternsToJson(const PatternTable<Patterns>& table) {
    Json patterns = Json::array();
    for (int p = 0; p < static_cast<int>(Patterns); ++p) {
        Json groups = Json::array();
        int usedGroups = 0;
        for (int g = 0; g < static_cast<int>(kPatternGroups); ++g) {
            if (patternGroupLength(table, p, g) > 0) {
                usedGroups = g + 1;
            }
        }
        for (int g = 0; g < usedGroups; ++g) {
            Json steps = Json::array();
            for (int s = 0; s < patternGroupLength(table, p, g); ++s) {
                // Each step becomes a two-element array of the table's values at index 0 and index
                // 1.
                steps.push_back({table(0, s, g, p), table(1, s, g, p)});
            }
            groups.push_back(std::move(steps));
        }
        patterns.push_back(std::move(groups));
    }
    return patterns;
}

// Only marks that differ from the default are written, so an unmarked measure gives {}. repeatEnd
// carries the pass count rather than true.
Json marksToJson(const MeasureMarks& m) {
    Json marks = Json::object();
    if (m.repeatStart) {
        marks["repeatStart"] = true;
    }
    if (m.repeatEnd) {
        marks["repeatEnd"] = m.repeatPasses;
    }
    if (m.endings != 0) {
        marks["ending"] = endingText(m.endings);
    }
    if (m.segno) {
        marks["segno"] = true;
    }
    if (m.coda) {
        marks["coda"] = true;
    }
    if (m.jump != JumpKind::None) {
        marks["jump"] = jumpName(m.jump);
    }
    if (m.bar != BarStyle::Plain) {
        // Any style other than Plain and Double is written as "final".
        marks["barline"] = m.bar == BarStyle::Double ? "double" : "final";
    }
    if (m.length != 0) {
        marks["length"] = m.length;
    }
    return marks;
}

// The measures that carry marks, the pickup and the play order, for songs
// that have any; other songs dump as they always have.
void addStructure(const Song& song, Json& out) {
    // A plain reading adds no "structure" key at all, leaving the output as before.
    const SongReading reading = readSong(song);
    if (reading.plain()) {
        return;
    }
    Json measures = Json::array();
    for (const MeasureReading& m : reading.measures) {
        if (!m.marks.empty()) {
            // column is the measure's closing bar column.
            measures.push_back(
                {{"number", m.number}, {"column", m.closeBar}, {"marks", marksToJson(m.marks)}});
        }
    }
    Json order = Json::array();
    for (const int index : computePlayOrder(reading)) {
        // The play order lists measure numbers, not positions in reading.measures.
        order.push_back(reading.measures[static_cast<std::size_t>(index)].number);
    }
    // pickup is the first measure's units when the song has a pickup, else 0.
    out["structure"] = {
        {"pickup", reading.hasPickup ? reading.measures.front().units : 0},
        {"measures", std::move(measures)},
        {"playOrder", std::move(order)},
    };
}

// A melody line's marked notes, its slurs and its grace notes (as --grace
// takes them), each only where the line has any.
void addNoteMarks(const Song& song, const SongReading& reading, int line, Json& out) {
    // The main melody line counts as melody whatever its kind; other lines count only when
    // lineRole of their shuxing is Melody.
    const bool melody =
        line == kMainMelodyLine ||
        lineRole(song.Tracks[static_cast<std::size_t>(line)].shuxing) == LineRole::Melody;
    if (!melody) {
        return;
    }
    Json notes = Json::array();
    Json slurs = Json::array();
    Json graces = Json::array();
    for (const NoteEvent& e : readLineEvents(song, reading, line)) {
        if (!e.graces.empty()) {
            graces.push_back(
                {{"column", e.column}, {"notes", graceText(GraceNotes{e.graces, e.graceSlash})}});
        }
        // The note object always has its column; marks, dynamic and hairpin are added each only
        // when present.
        if (e.marks.marked()) {
            Json note = {{"column", e.column}};
            Json marks = Json::array();
            for (int i = 0; i < kNoteMarkKinds; ++i) {
                if (e.marks.has(noteMarkAt(i))) {
                    marks.push_back(noteMarkName(noteMarkAt(i)));
                }
            }
            if (!marks.empty()) {
                note["marks"] = std::move(marks);
            }
            if (e.marks.dynamic != Dynamic::None) {
                note["dynamic"] = dynamicName(e.marks.dynamic);
            }
            if (e.marks.hairpin != Hairpin::None) {
                note["hairpin"] = hairpinName(e.marks.hairpin);
            }
            notes.push_back(std::move(note));
        }
        // A slur is listed once, as [start, end], by the event whose column is its start; later
        // events inside it do not repeat it.
        if (e.slurStart == e.column) {
            slurs.push_back({e.slurStart, e.slurEnd});
        }
    }
    if (!notes.empty()) {
        out["noteMarks"] = std::move(notes);
    }
    if (!slurs.empty()) {
        out["slurs"] = std::move(slurs);
    }
    if (!graces.empty()) {
        out["graceNotes"] = std::move(graces);
    }
}

}  // namespace

// Header keys keep the order written here, since ordered_json preserves insertion order.
Json songToJson(const Song& song) {
    const SongHeaderRecord& h = song.SongHeader;
    Json header = {
        {"TimeSignature", h.TimeSignature},
        {"Title", h.Title},
        {"Comment", h.Comment},
        {"LastLineIndex", h.LastLineIndex},
        {"EndColumn", h.EndColumn},
        {"Diao", h.Diao},
        {"Tempo", h.Tempo},
    };
    Json lines = Json::array();
    // One reading serves every line's note marks instead of reading the song again per line.
    const SongReading reading = readSong(song);
    for (int i = 0; i < kLines; ++i) {
        const track& t = song.Tracks[static_cast<std::size_t>(i)];
        Json cells = Json::array();
        for (int col = 0; col < kColumns; ++col) {
            // Each non-empty cell becomes [column, note byte, attribute byte]; empty cells are
            // left out.
            if (!song.ScoreGrid.isEmpty(col, i)) {
                cells.push_back({col, song.ScoreGrid.note(col, i), song.ScoreGrid.attr(col, i)});
            }
        }
        // geci is converted with toUtf8; the other fields are written as stored.
        Json line = {
            {"LineHao", t.LineHao}, {"Volume", t.Volume},        {"yueqi_bianhao", t.yueqi_bianhao},
            {"shuxing", t.shuxing}, {"geci", toUtf8(t.geci)},    {"Chanel", t.Chanel},
            {"name", t.name},       {"cells", std::move(cells)},
        };
        // Flowed syllables are shown only for lines that have them.
        const LineSyllables& syllables = song.Extras.syllables[static_cast<std::size_t>(i)];
        if (!syllables.empty()) {
            Json words = Json::array();
            for (const auto& [col, syllable] : syllables) {
                Json word = {{"column", col}, {"text", syllable.text}};
                if (syllable.hyphen) {
                    word["hyphen"] = true;
                }
                if (syllable.extend) {
                    word["extend"] = true;
                }
                words.push_back(std::move(word));
            }
            line["syllables"] = std::move(words);
        }
        // Note marks follow the syllables, so their keys come after "syllables" in each line's
        // object.
        addNoteMarks(song, reading, i, line);
        lines.push_back(std::move(line));
    }
    Json out = {{"header", std::move(header)}, {"lines", std::move(lines)}};
    // The song information only when there is some, each text only when set.
    if (const SongInfo& info = song.Extras.info; !info.empty()) {
        Json shown = Json::object();
        // Each key is paired with a pointer to its text; empty texts are skipped, so a set
        // subtitle alone gives {"subtitle": ...}.
        for (const auto& [key, text] :
             {std::pair{"subtitle", &info.subtitle}, std::pair{"words", &info.words},
              std::pair{"music", &info.music}, std::pair{"arranger", &info.arranger}}) {
            if (!text->empty()) {
                shown[key] = *text;
            }
        }
        out["info"] = std::move(shown);
    }
    // The structure block always comes last, after "info".
    addStructure(song, out);
    return out;
}

Json tablesToJson(const Tables& t) {
    Json voicings = Json::object();
    // Keys are the code as a string, since JSON object keys are strings; once any slot is nonzero,
    // every slot is printed, including the zeros.
    for (std::size_t code = 0; code < kVoicingCodes; ++code) {
        Json slots = Json::array();
        bool any = false;
        for (std::size_t slot = 0; slot < kVoicingSlots; ++slot) {
            const std::uint8_t v = t.ChordVoicings(slot, code);
            any = any || v != 0;
            slots.push_back(v);
        }
        if (any) {
            voicings[std::to_string(code)] = std::move(slots);
        }
    }
    Json chords = Json::array();
    Json keys = Json::array();
    // Every byte value 0 to 255 gets a chord entry with the notes of parts 1 to 4 and a key entry
    // with its name and offset.
    for (int code = 0; code < 256; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        Json yin = Json::array();
        for (int part = 1; part <= 4; ++part) {
            yin.push_back(getHexianYin(byte, part));
        }
        chords.push_back({{"code", code}, {"name", getHexianName(byte)}, {"yin", std::move(yin)}});
        keys.push_back(
            {{"code", code}, {"name", getDiaoName(byte)}, {"offset", getDiaoOffset(byte)}});
    }
    return {
        {"InstrumentNames", t.InstrumentNames},
        {"ChordPatternNames", t.ChordPatternNames},
        {"ChordPatterns", patternsToJson(t.ChordPatterns)},
        {"ChordVoicings", std::move(voicings)},
        {"DrumPatternNames", t.DrumPatternNames},
        {"DrumPatterns", patternsToJson(t.DrumPatterns)},
        {"chords", std::move(chords)},
        {"keys", std::move(keys)},
    };
}

}  // namespace lumora::cli
