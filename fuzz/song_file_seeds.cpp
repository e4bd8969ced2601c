// Writes song files made by the song-file writer into a folder, as the
// starting corpus of song_file_fuzz: without valid files to mutate, the fuzzer
// would hardly get past the signature. With a second folder, measures copied
// from the same songs go there as clipboard payloads, for measure_block_fuzz.
// With a third folder, the songs exported as MusicXML go there, as text and
// as one compressed .mxl archive, for musicxml_fuzz.
//
//   song_file_seeds OUTDIR [MEASURES-OUTDIR [MUSICXML-OUTDIR]]

#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

#include "editing/EditContext.h"
#include "editing/GraceText.h"
#include "editing/LineProperties.h"
#include "editing/LyricsFlowCommand.h"
#include "editing/MarkCommands.h"
#include "editing/MeasureClipboard.h"
#include "editing/MeasureEdit.h"
#include "editing/NoteMarkCommands.h"
#include "editing/NoteWriter.h"
#include "editing/TextEntry.h"
#include "files/MusicXmlExport.h"
#include "files/NamesSection.h"
#include "files/SongFile.h"
#include "model/LineKinds.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"
#include "playback/PlaybackState.h"
#include "score/NoteMarks.h"
#include "score/SongReading.h"

namespace {

using namespace lumora;

constexpr std::uint8_t kKeyFSharp = 0x16;  // 1=#F
constexpr std::uint8_t kKeyBFlat = 0x22;   // 1=bB

int beatsPerMeasure(std::int16_t timeSignature) {
    return measureUnits(timeSignature) / 96;
}

// Appends a measure of quarter rests to every line the way the editor extends
// the score, keeping the closing bar at EndColumn - 1 on all 21 lines.
void appendRestMeasure(Song& song) {
    const int beats = beatsPerMeasure(song.SongHeader.TimeSignature);
    const int start = song.SongHeader.EndColumn;
    const int width = 2 * beats + 1;
    for (int line = 0; line < kLines; ++line) {
        for (int beat = 0; beat < beats; ++beat) {
            song.ScoreGrid.note(start + 2 * beat, line) = kCodeRest;
        }
        song.ScoreGrid.note(start + 2 * beats, line) = kCodeBar;
        track& t = song.Tracks[static_cast<std::size_t>(line)];
        if (t.shuxing == kKindLyrics) {
            t.geci.append(static_cast<std::size_t>(width), U'\u3000');
        }
    }
    song.SongHeader.EndColumn = static_cast<std::int16_t>(start + width);
}

void appendRestMeasures(Song& song, int count) {
    for (int i = 0; i < count; ++i) {
        appendRestMeasure(song);
    }
}

void setCell(Song& song, int line, int col, std::uint8_t note, std::uint8_t attr) {
    song.ScoreGrid.note(col, line) = note;
    song.ScoreGrid.attr(col, line) = attr;
}

Song startUpSong() {
    Song song;
    RecordingUiHost ui;
    InitSong(song, ui);
    return song;
}

Song newSong(std::string title, std::int16_t timeSignature, std::uint8_t diao) {
    Song song = startUpSong();
    RecordingUiHost ui;
    NewSong(song, {std::move(title), timeSignature, diao}, ui);
    return song;
}

// Chords, a melody with ties, triplets, octave dots, a dot and a dash, and a
// lyrics line whose text runs one character per column.
Song songWithCellsAndLyrics() {
    Song song = newSong("小河流水", kTime44, kDefaultDiao);
    song.SongHeader.Comment = "民歌改编";
    song.SongHeader.Tempo = 96;
    track& lyrics = song.Tracks[2];
    lyrics.shuxing = kKindLyrics;
    lyrics.name = "歌词一";
    appendRestMeasures(song, 3);

    // Measure one (columns 1..8): a chord on beats one and three, four quarter
    // notes, the last one tied over. Measure two: a triplet of eighths, a sharp,
    // a dotted quarter, a dash and an eighth rest. Measure three: a tempo mark.
    setCell(song, kChordLine, 1, 0x60, 3);  // C, pattern 3
    setCell(song, kChordLine, 5, 0xE4, 3);  // Gm
    setCell(song, kMainMelodyLine, 1, 2, 0x00);
    setCell(song, kMainMelodyLine, 3, 4, 0x10);
    setCell(song, kMainMelodyLine, 5, 6, 0x90);
    setCell(song, kMainMelodyLine, 7, 5 | kFlagTie, 0x00);
    setCell(song, kMainMelodyLine, 10, 5 | kFlagTriplet, 0x01);
    setCell(song, kMainMelodyLine, 11, 6 | kFlagTriplet, 0x01);
    setCell(song, kMainMelodyLine, 12, 7 | kFlagTriplet, 0x01);
    setCell(song, kMainMelodyLine, 13, kCodeSharp, 0x00);
    setCell(song, kMainMelodyLine, 14, 3, 0x00);
    setCell(song, kMainMelodyLine, 15, kCodeDot, 0x00);
    setCell(song, kMainMelodyLine, 16, kCodeDash, 0x00);
    setCell(song, kMainMelodyLine, 17, kCodeRest, 0x01);
    setCell(song, kMainMelodyLine, 20, kCodeTempoMark, 0x00);

    lyrics.geci = U"｜小　河　流　水　｜哗　啦　啦　　　｜　　　　　　　　｜";
    return song;
}

// Lines 0, 1 and 5 have kinds, so line 5 is the third stored line.
Song songWithLinesZeroOneFive() {
    Song song = newSong("三条线", kTime34, kKeyFSharp);
    track& line5 = song.Tracks[5];
    line5.shuxing = kKindMelody;
    line5.name = "第二声部";
    line5.yueqi_bianhao = 40;
    line5.Volume = 80;
    line5.Chanel = 3;
    song.Tracks[3].name = "无属性线";  // stored properties, no cells
    appendRestMeasures(song, 2);
    setCell(song, 5, 1, 8, 0x00);
    setCell(song, 5, 3, 2, 0x20);
    setCell(song, 3, 2, 4, 0x00);  // dropped: line 3 has no kind
    setCell(song, kMainMelodyLine, 1, 3, 0x00);
    return song;
}

// All 21 lines in use over a longer score.
Song songWithAllLines() {
    Song song = newSong("全部声部", kTime44, kKeyBFlat);
    for (int line = 2; line < kLines; ++line) {
        track& t = song.Tracks[static_cast<std::size_t>(line)];
        t.shuxing = line == 19 ? kKindDrums : line == 20 ? kKindLyrics : kKindMelody;
        t.name = "声部" + std::to_string(line);
        t.yueqi_bianhao = static_cast<std::int16_t>(line * 5);
    }
    appendRestMeasures(song, 12);
    const int end = song.SongHeader.EndColumn;
    for (int line = 1; line < 19; ++line) {
        for (int col = 1; col < end - 1; ++col) {
            if (song.ScoreGrid.note(col, line) == kCodeRest && (col + line) % 3 == 0) {
                setCell(song, line, col, static_cast<std::uint8_t>(2 + (col + line) % 7),
                        static_cast<std::uint8_t>(line % 4 == 0 ? 0x90 : 0x10));
            }
        }
    }
    for (int col = 1; col < end - 1; col += 2) {
        if (song.ScoreGrid.note(col, 19) == kCodeRest) {
            song.ScoreGrid.attr(col, 19) = 2;  // drum pattern
        }
    }
    return song;
}

// Every measure mark, a pickup and marks on a note, so that the extension block is seeded too.
// A subtitle and credits in the extension block, the arranger left out.
Song songWithInfo() {
    Song song = newSong("茉莉花", kTime24, kDefaultDiao);
    appendRestMeasures(song, 2);
    song.Extras.info = {"江苏民歌", "佚名", "何仿 ♭", ""};
    return song;
}

Song songWithMarks() {
    Song song = newSong("反复", kTime34, kDefaultDiao);
    PlaybackState playback;
    RecordingUiHost ui;
    EditContext ctx{song, playback, ui};
    appendRestMeasures(song, 8);
    setPickup(ctx, 96);
    setCell(song, 1, 1, 6, 0);
    toggleMark(ctx, 1, 2, MarkEntry::RepeatStart);
    toggleMark(ctx, 2, 2, MarkEntry::Ending1);
    toggleMark(ctx, 2, 2, MarkEntry::RepeatThrice);
    toggleMark(ctx, 3, 3, MarkEntry::Ending2);
    toggleMark(ctx, 4, 4, MarkEntry::Segno);
    toggleMark(ctx, 5, 5, MarkEntry::ToCoda);
    toggleMark(ctx, 6, 6, MarkEntry::DalSegnoAlCoda);
    toggleMark(ctx, 6, 6, MarkEntry::DoubleBar);
    toggleMark(ctx, 7, 7, MarkEntry::Coda);
    toggleMark(ctx, 8, 8, MarkEntry::FinalBar);
    // Marks on the pickup's note seed the note marks' section.
    NoteMarks marks;
    marks.set(NoteMark::Fermata, true);
    marks.set(NoteMark::Accent, true);
    marks.dynamic = Dynamic::mf;
    marks.hairpin = Hairpin::Crescendo;
    writeNoteMarks(song.ScoreGrid, 1, 1, marks);
    return song;
}

// A verse flowed onto the notes, with hyphens and a held syllable, so that the syllables
// section is seeded too.
Song songWithSyllables() {
    Song song = newSong("Tra-la", kTime44, kDefaultDiao);
    PlaybackState playback;
    RecordingUiHost ui;
    EditContext ctx{song, playback, ui};
    appendRestMeasures(song, 2);
    setLineKind(ctx, 2, kKindLyrics);
    for (int col : {1, 3, 5, 7, 10}) {
        song.Tracks[1].writeYin(ctx, static_cast<std::int16_t>(col), 4, 0);
    }
    flowLyrics(ctx, 2, 0, U"Tra-la-la_ 好");
    return song;
}

// Long and short grace notes with octaves and accidentals, the last measure's
// among them, so that the grace notes' section and the clipboard's grace
// notes are seeded too.
Song songWithGraceNotes() {
    Song song = newSong("倚音", kTime44, kDefaultDiao);
    PlaybackState playback;
    RecordingUiHost ui;
    EditContext ctx{song, playback, ui};
    writeJianpuText(ctx, kMainMelodyLine, 0, "1 2 3 4 | 5 6 7 1' |");
    const SongReading reading = readSong(song);
    const std::vector<NoteEvent> events = readLineEvents(song, reading, kMainMelodyLine);
    const char* graces[] = {"/5", "", "#4'b3,", "", "", "/♮1''", "", "7654"};
    for (std::size_t i = 0; i < events.size() && i < std::size(graces); ++i) {
        if (const auto g = parseGraceText(graces[i])) {
            setGraceNotes(ctx, kMainMelodyLine, events[i].column, *g);
        }
    }
    return song;
}

// Names the record keeps only in a stand-in form, so that the names section is seeded too.
Song songWithNames() {
    Song song = newSong("B\u266D Blues \U0001F3B5", kTime44, kDefaultDiao);
    appendRestMeasures(song, 2);
    song.Tracks[0].name = "B\u266D Trumpet";
    song.Tracks[1].name = "F\u266F Horn";
    song.Tracks[2].name = "Viola";
    fitNamesToRecord(song, song.SongHeader.Title);
    return song;
}

struct Seed {
    std::string_view file;
    Song song;
};

bool writeSeed(const std::string& dir, const Seed& seed) {
    const EncodedSong encoded = encodeSongFile(seed.song, seed.song.SongHeader.Title);
    if (!encoded.error.empty()) {
        std::fprintf(stderr, "%s: %s\n", std::string(seed.file).c_str(), encoded.error.c_str());
        return false;
    }
    // A seed the reader refuses would start the fuzzer outside every accepted song.
    const DecodedSong decoded = decodeSongFile(encoded.bytes);
    if (decoded.error != SongFileError::None) {
        std::fprintf(stderr, "%s does not open: %s\n", std::string(seed.file).c_str(),
                     decoded.detail.c_str());
        return false;
    }
    const std::string path = dir + "/" + std::string(seed.file);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(encoded.bytes.data()),
              static_cast<std::streamsize>(encoded.bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// The song's measures as clipboard payloads: all of them, and the last one alone.
bool writeMeasureSeeds(const std::string& dir, const Seed& seed) {
    const int count = measureCount(seed.song);
    if (count == 0) {
        return true;
    }
    bool ok = true;
    for (const MeasureRange range : {MeasureRange{1, count}, MeasureRange{count, count}}) {
        const auto block = copyMeasures(seed.song, range);
        const std::string bytes = block ? encodeMeasureBlock(*block) : std::string();
        const std::string_view name = seed.file.substr(0, seed.file.rfind('.'));
        const std::string path = dir + "/" + std::string(name) + "-" + std::to_string(range.first) +
                                 "-" + std::to_string(range.last) + ".measures";
        if (!block || !decodeMeasureBlock(bytes)) {
            std::fprintf(stderr, "%s: the measures do not travel\n", path.c_str());
            ok = false;
            continue;
        }
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            ok = false;
        }
    }
    return ok;
}

bool writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
    }
    return static_cast<bool>(out);
}

// The song as MusicXML text, and the first song also as an .mxl archive with
// its container.
bool writeMusicXmlSeeds(const std::string& dir, const Seed& seed, bool compressed) {
    const std::string text = musicXmlDocument(seed.song);
    const std::string_view name = seed.file.substr(0, seed.file.rfind('.'));
    bool ok = writeFile(dir + "/" + std::string(name) + ".musicxml", text);
    if (!compressed) {
        return ok;
    }
    static constexpr std::string_view kContainer =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<container><rootfiles><rootfile "
        "full-path=\"score.musicxml\" media-type=\"application/vnd.recordare.musicxml+xml\"/>"
        "</rootfiles></container>\n";
    const std::string path = dir + "/" + std::string(name) + ".mxl";
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        std::fprintf(stderr, "cannot create %s\n", path.c_str());
        return false;
    }
    const std::pair<const char*, std::string_view> entries[] = {
        {"META-INF/container.xml", kContainer}, {"score.musicxml", text}};
    for (const auto& [entry, bytes] : entries) {
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (source == nullptr || zip_file_add(archive, entry, source, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            ok = false;
        }
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        ok = false;
    }
    if (!ok) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: song_file_seeds OUTDIR [MEASURES-OUTDIR [MUSICXML-OUTDIR]]\n");
        return 2;
    }
    const std::string dir = argv[1];

    Song threeFour = newSong("三拍子", kTime34, kKeyFSharp);
    appendRestMeasures(threeFour, 2);
    Song twoFour = newSong("二拍子", kTime24, kKeyBFlat);
    appendRestMeasures(twoFour, 3);

    const Seed seeds[] = {
        {"start-up.MUS", startUpSong()},
        {"three-four.MUS", std::move(threeFour)},
        {"two-four.MUS", std::move(twoFour)},
        {"cells-and-lyrics.MUS", songWithCellsAndLyrics()},
        {"lines-0-1-5.MUS", songWithLinesZeroOneFive()},
        {"all-lines.MUS", songWithAllLines()},
        {"marks.MUS", songWithMarks()},
        {"song-info.MUS", songWithInfo()},
        {"names.MUS", songWithNames()},
        {"syllables.MUS", songWithSyllables()},
        {"grace-notes.MUS", songWithGraceNotes()},
    };
    bool ok = true;
    for (const Seed& seed : seeds) {
        ok = writeSeed(dir, seed) && ok;
        if (argc >= 3) {
            ok = writeMeasureSeeds(argv[2], seed) && ok;
        }
        if (argc == 4) {
            ok = writeMusicXmlSeeds(argv[3], seed, &seed == &seeds[3]) && ok;
        }
    }
    return ok ? 0 : 1;
}
