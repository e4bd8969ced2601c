/*
 * Reads a MusicXML score, plain or inside a compressed .mxl archive, into ImportedMusic: one
 * melody per part, chords, key, time, tempo, structure marks and warnings. readMusicXml unzips
 * when the bytes begin with "PK", parses the XML and passes the document to readScore. readScore
 * gathers each part's measures for either layout and runs one PartReader per part over a
 * ScoreState that all parts share. PartReader walks each measure's elements in order, moving a
 * position counted in 1/96 quarter units, and holds the last note in pending_ until its chord is
 * complete and flush() keeps it. Afterwards the first part with pitched notes decides the pickup
 * shift, the chords and the structure, and every part is moved by that shift.
 */
#include "interchange/MusicXmlReader.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string_view>
#include <utility>
#include <vector>

#include "interchange/MusicXmlLyrics.h"
#include "interchange/MusicXmlMarks.h"
#include "interchange/MusicXmlNoteMarks.h"
#include "model/Utf8.h"

namespace lumora {

namespace {

// Every time is counted in 96ths of a quarter note, so an eighth is 48 units, a triplet eighth 32
// and a thirty-second 12, all whole numbers.
constexpr int kUnitsPerQuarter = 96;
// The longest music read: far more than a song holds, and small enough that
// no sum of times comes near overflow.
constexpr double kMaxUnits = 96.0 * 4 * 100000;
// The largest file taken out of an .mxl archive.
constexpr std::int64_t kMaxEntryBytes = 64LL * 1024 * 1024;
// Limits on the numbers a score gives, so that times stay finite and exact enough.
constexpr long long kMaxDivisions = 1000000;
constexpr long long kMaxDuration = 1000000000;
// Tuplets other than triplets land on this grid (a thirty-second note).
constexpr int kTupletGrid = 12;

// Indexed by step - 'A' and giving pitch classes with C as 0, so G gives 7 and B gives 11.
constexpr std::array<int, 7> kStepPitchClass = {9, 11, 0, 2, 4, 5, 7};  // A .. G

// Strips space, tab, CR and LF from both ends; empty or all-whitespace text becomes empty.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Removes a leading '+', which from_chars does not accept. Surrounding whitespace is ignored, but
// a fraction ("2.5"), any other trailing character or a value beyond long long gives nothing.
std::optional<long long> integerOf(std::string_view text) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// A decimal number at the start of the text, after anything that is not a
// digit ("c. 120" is 120).
std::optional<double> leadingNumber(std::string_view text) {
    // Everything before the first digit is skipped, a sign included, so the result is never
    // negative; text after the number is ignored, as in "120 bpm".
    const std::size_t start = text.find_first_of("0123456789");
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    if (ec != std::errc() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The whole trimmed text must be one finite decimal, so "1.5" reads and "1.5x" or "+1.5" do not.
std::optional<double> decimalOf(std::string_view text) {
    text = trimmed(text);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The trimmed text of the named child, or empty when the child is absent.
std::string_view textOf(const pugi::xml_node& node, const char* child) {
    return trimmed(node.child_value(child));
}

// --- Compressed MusicXML ---------------------------------------------------------------------

struct ZipCloser {
    // zip_discard closes the archive without writing anything back, which suits an archive opened
    // read-only from memory.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;
using ZipFile = std::unique_ptr<zip_file_t, ZipFileCloser>;

// The bytes of one entry, or an error when it cannot be read or is larger
// than kMaxEntryBytes (whatever its header claims, no more is read).
bool readEntry(zip_t* archive, zip_int64_t index, std::string& out, std::string& error) {
    // The size is checked twice: first against the header's size when libzip knows it, then again
    // while reading, so a header that understates the data cannot let more through. The name is
    // used only in messages, with "?" when libzip has none.
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(index), 0);
    const std::string shown = name != nullptr ? name : "?";
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0) {
        error = "压缩的 .mxl 文件中的 " + shown + " 读不出来";
        return false;
    }
    if ((stat.valid & ZIP_STAT_SIZE) != 0 &&
        stat.size > static_cast<zip_uint64_t>(kMaxEntryBytes)) {
        error = "压缩的 .mxl 文件中的 " + shown + " 大于 64 MB";
        return false;
    }
    const ZipFile file(zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
    if (!file) {
        error = "压缩的 .mxl 文件中的 " + shown + " 打不开";
        return false;
    }
    out.clear();
    std::array<char, 65536> chunk{};
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), chunk.data(), chunk.size());
        if (got < 0) {
            error = "压缩的 .mxl 文件中的 " + shown + " 已经损坏";
            return false;
        }
        if (got == 0) {
            return true;
        }
        // The check comes before appending, so out never grows past kMaxEntryBytes.
        if (static_cast<std::int64_t>(out.size()) + got > kMaxEntryBytes) {
            error = "压缩的 .mxl 文件中的 " + shown + " 大于 64 MB";
            return false;
        }
        out.append(chunk.data(), static_cast<std::size_t>(got));
    }
}

// The suffix is compared case-insensitively, so "Song.XML" counts, while the META-INF/ prefix is
// matched exactly.
bool isScoreName(std::string_view name) {
    const auto endsWith = [&](std::string_view suffix) {
        return name.size() >= suffix.size() &&
               std::equal(suffix.begin(), suffix.end(), name.end() - suffix.size(),
                          [](char a, char b) {
                              return std::tolower(static_cast<unsigned char>(a)) ==
                                     std::tolower(static_cast<unsigned char>(b));
                          });
    };
    return !name.starts_with("META-INF/") && (endsWith(".musicxml") || endsWith(".xml"));
}

// The score of an .mxl archive: the first rootfile its container names, or
// without a container the first .musicxml or .xml file outside META-INF.
bool unzippedScore(std::span<const std::uint8_t> bytes, std::string& score, std::string& error) {
    zip_error_t zipError;
    zip_error_init(&zipError);
    // Flag 0 leaves the buffer owned by the caller; bytes must outlive the archive, which is
    // closed before this function returns.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zipError);
    if (source == nullptr) {
        zip_error_fini(&zipError);
        error = "压缩的 .mxl 文件读不出来";
        return false;
    }
    const ZipArchive archive(zip_open_from_source(source, ZIP_RDONLY, &zipError));
    if (!archive) {
        // The source is freed here only when opening failed; an opened archive owns its source and
        // releases it with itself.
        zip_source_free(source);
        // An archive in memory has no file to miss: libzip answers so when an entry of the
        // directory gives a size of 0xFFFFFFFF (look in the ZIP64 record) and no such record.
        error = std::string("不是可以读取的 .mxl 文件：") +
                (zip_error_code_zip(&zipError) == ZIP_ER_NOENT
                     ? "an entry claims a ZIP64 size but holds no ZIP64 record"
                     : zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        return false;
    }
    zip_error_fini(&zipError);

    std::string path;
    // With a container, its first rootfile that has no media-type or the MusicXML one names the
    // score, and a container naming none is refused.
    const zip_int64_t container = zip_name_locate(archive.get(), "META-INF/container.xml", 0);
    if (container >= 0) {
        std::string text;
        if (!readEntry(archive.get(), container, text, error)) {
            return false;
        }
        pugi::xml_document doc;
        if (!doc.load_buffer(text.data(), text.size())) {
            error = "压缩的 .mxl 文件中的 META-INF/container.xml 不是 XML";
            return false;
        }
        const pugi::xml_node rootfiles = doc.child("container").child("rootfiles");
        for (const pugi::xml_node rootfile : rootfiles.children("rootfile")) {
            const std::string_view type = rootfile.attribute("media-type").value();
            if (type.empty() || type == "application/vnd.recordare.musicxml+xml") {
                path = rootfile.attribute("full-path").value();
                break;
            }
        }
        if (path.empty()) {
            error = "压缩的 .mxl 文件没有指明乐谱文件";
            return false;
        }
    } else {
        // Without a container, entries are tried in archive order, and the first score-like name
        // wins, even when several are present.
        const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
            if (name != nullptr && isScoreName(name)) {
                path = name;
                break;
            }
        }
        if (path.empty()) {
            error = "压缩的 .mxl 文件中没有 META-INF/container.xml，也没有 MusicXML 文件";
            return false;
        }
    }
    // The named path is looked up exactly as written; a path the archive does not hold is reported
    // with its name.
    const zip_int64_t index = zip_name_locate(archive.get(), path.c_str(), 0);
    if (index < 0) {
        error = "压缩的 .mxl 文件中没有它指明的乐谱 " + path;
        return false;
    }
    return readEntry(archive.get(), index, score, error);
}

// --- The score -------------------------------------------------------------------------------

// A part and, measure by measure, the element holding its music: the measure
// itself in a score-partwise, the part inside the measure in a score-timewise.
struct PartSource {
    std::string id;
    std::vector<pugi::xml_node> measures;
};

// Partwise: one entry per <part>, in document order. Timewise: a part is created when its id first
// appears in any measure, and each measure appends its <part> element to that entry.
std::vector<PartSource> partSources(const pugi::xml_node& root, bool timewise) {
    std::vector<PartSource> parts;
    if (!timewise) {
        for (const pugi::xml_node part : root.children("part")) {
            PartSource source{part.attribute("id").value(), {}};
            for (const pugi::xml_node measure : part.children("measure")) {
                source.measures.push_back(measure);
            }
            parts.push_back(std::move(source));
        }
        return parts;
    }
    std::map<std::string, std::size_t, std::less<>> indexOf;
    for (const pugi::xml_node measure : root.children("measure")) {
        for (const pugi::xml_node part : measure.children("part")) {
            const std::string id = part.attribute("id").value();
            const auto [found, added] = indexOf.try_emplace(id, parts.size());
            if (added) {
                parts.push_back({id, {}});
            }
            parts[found->second].measures.push_back(part);
        }
    }
    return parts;
}

// Kinds not named below, an empty text included, fall back to Major.
ImportedChordKind chordKind(std::string_view kind) {
    // The nearest of the four: the triad's third decides minor, a minor
    // seventh over it (dominant, minor seventh, half-diminished and their
    // extensions) decides the seventh; major sevenths, sixths, suspensions
    // and the rest keep the plain triad.
    if (kind == "minor" || kind == "diminished" || kind == "minor-sixth" || kind == "minor-major" ||
        kind == "diminished-seventh") {
        return ImportedChordKind::Minor;
    }
    if (kind == "minor-seventh" || kind == "minor-ninth" || kind == "minor-11th" ||
        kind == "minor-13th" || kind == "half-diminished") {
        return ImportedChordKind::MinorSeventh;
    }
    if (kind == "dominant" || kind == "dominant-ninth" || kind == "dominant-11th" ||
        kind == "dominant-13th" || kind == "augmented-seventh" || kind == "seventh") {
        return ImportedChordKind::Seventh;
    }
    return ImportedChordKind::Major;
}

// A note being read: a chord's notes gather into it before it is kept.
struct PendingNote {
    // Unrounded times in units; rounding and the tuplet grid are applied only in flush().
    double start = 0;
    double end = 0;
    // -1 marks a rest or a note not read as pitched; it is still kept so that it ends the note
    // before it.
    int pitch = -1;
    // 1..7 for A..G when the part does not transpose, else 0.
    int letter = 0;
    bool triplet = false;
    bool otherTuplet = false;
    bool tieStart = false;
    bool tieStop = false;
    std::vector<Syllable> lyrics;  // by verse
    NoteNotations notations;
    std::vector<ImportedGrace> graces;
    bool graceSlash = false;
};

struct PartResult {
    ImportedPart part;
    std::vector<ImportedChord> chords;        // onsets before the pickup shift
    std::vector<ImportedMeasureMarks> marks;  // onsets before the pickup shift
    // How far the first measure falls short of a full one; adding it to every onset makes the
    // pickup end on a bar line.
    int pickupShift = 0;
    int pickup = 0;  // the first measure's length when it is a pickup
    bool hasNotes = false;
};

// What the whole score shares while its parts are read.
struct ScoreState {
    explicit ScoreState(ImportedMusic& m) : music(m) {}

    ImportedMusic& music;
    // The first part to give a key, time or tempo sets the score's value. Later ones only warn
    // once through the Warned flags, or are ignored.
    bool haveKey = false;
    bool haveTime = false;
    bool haveTempo = false;
    bool keyChangeWarned = false;
    bool laterTimeWarned = false;
    // The length of a full measure: 4/4 until a time signature is read; e.g. 3/4 gives 288.
    int measureUnits = 4 * kUnitsPerQuarter;
    int movedTupletNotes = 0;
    int otherVoiceNotes = 0;
    int gracesBeyondFour = 0;              // grace notes before one note beyond the last four
    int gracesAlone = 0;                   // grace notes with no note of their own after them
    std::vector<std::string> markChanges;  // marks read as the nearest we hold, "fp→f"
    bool versesLeftOut = false;
    std::string error;
};

// Looks at both <tie> and the <tied> under notations, so a score that gives either one is read as
// tied.
bool hasTie(const pugi::xml_node& note, std::string_view type) {
    for (const pugi::xml_node tie : note.children("tie")) {
        if (type == tie.attribute("type").value()) {
            return true;
        }
    }
    for (const pugi::xml_node notations : note.children("notations")) {
        for (const pugi::xml_node tied : notations.children("tied")) {
            if (type == tied.attribute("type").value()) {
                return true;
            }
        }
    }
    return false;
}

// Reads one part, measure by measure.
class PartReader {
  public:
    explicit PartReader(ScoreState& score) : score_(score) {}

    // Measures are read in order, with measureStart_ carried from one to the next, and starts
    // records where each began. That lets the per-measure marks from MusicXmlMarkReader be placed
    // by onset. After the last measure the pending note is kept and graces still waiting are
    // counted as alone. Then the direction marks, the mark changes and the verse order are applied
    // to the finished notes. Measures without marks give no entry.
    bool read(const PartSource& source, PartResult& result) {
        result_ = &result;
        std::vector<double> starts;
        for (std::size_t m = 0; m < source.measures.size(); ++m) {
            starts.push_back(measureStart_);
            marks_.beginMeasure();
            // A refusal from a time signature or from the length ends this part and, through
            // readScore, the whole score.
            if (!readMeasure(source.measures[m], m == 0)) {
                return false;
            }
            marks_.endMeasure();
        }
        flush();
        score_.gracesAlone += static_cast<int>(graces_.size());
        graces_.clear();
        noteMarks_.placeOnNotes(result.part.notes);
        noteMarks_.takeChanges(score_.markChanges);
        verses_.order(result.part.notes);
        score_.versesLeftOut = score_.versesLeftOut || verses_.leftOut();
        const std::vector<MeasureMarks> marks = marks_.finish();
        for (std::size_t m = 0; m < marks.size() && m < starts.size(); ++m) {
            if (!marks[m].empty()) {
                result.marks.push_back({static_cast<int>(std::lround(starts[m])), marks[m]});
            }
        }
        return true;
    }

  private:
    // pos_ is where the next note starts, and reached is the furthest point any voice got to, so a
    // backup never shortens the measure; the measure's length is reached minus its start.
    bool readMeasure(const pugi::xml_node& measure, bool first) {
        pos_ = measureStart_;
        double reached = pos_;
        for (const pugi::xml_node element : measure.children()) {
            const std::string_view name = element.name();
            if (name == "attributes") {
                if (!readAttributes(element)) {
                    return false;
                }
            } else if (name == "note") {
                readNote(element);
            } else if (name == "backup" || name == "forward") {
                // A backup or forward ends any chord in progress, so the pending note is kept
                // first; a backup cannot go before the measure's start.
                flush();
                const double time = timeOf(element);
                pos_ = name == "backup" ? std::max(measureStart_, pos_ - time) : pos_ + time;
            } else if (name == "direction") {
                readTempo(element);
                marks_.direction(element);
                // Directions are timed at pos_, which is the start of the next note. The ratio
                // turns their offsets from divisions into units, e.g. 96 / 4 = 24 for divisions 4.
                noteMarks_.direction(element, pos_,
                                     kUnitsPerQuarter / static_cast<double>(divisions_));
            } else if (name == "sound") {
                readSoundTempo(element);
                marks_.sound(element);
            } else if (name == "barline") {
                marks_.barline(element);
            } else if (name == "harmony") {
                readHarmony(element);
            }
            reached = std::max(reached, pos_);
            // Checked after every element, so that runaway durations stop the score before times
            // can grow any further.
            if (reached > kMaxUnits) {
                score_.error = "乐曲太长。";
                return false;
            }
        }
        flush();
        double length = reached - measureStart_;
        if (first) {
            const double full = score_.measureUnits;
            // A first measure shorter than the time signature is a pickup,
            // whether or not it is marked implicit.
            if (length > 0 && length < full - 0.5) {
                // E.g. in 4/4 (384 units) a first measure reaching 96 units gives pickup 96 and
                // shift 288, while one reaching 380 counts as full.
                result_->pickupShift = static_cast<int>(std::lround(full - length));
                result_->pickup = static_cast<int>(std::lround(length));
            }
        }
        if (length <= 0) {
            length = score_.measureUnits;  // an empty measure lasts as the time signature says
        }
        // The next measure begins where this one's furthest element reached, not a full measure
        // later, so a short or long measure moves everything after it.
        measureStart_ += length;
        return true;
    }

    // Turns <duration> from divisions into units; a missing, non-positive or oversized duration
    // counts as zero. E.g. divisions 2 and duration 3 give 144 units, a dotted quarter.
    double timeOf(const pugi::xml_node& element) const {
        const std::optional<long long> duration = integerOf(element.child_value("duration"));
        if (!duration || *duration <= 0 || *duration > kMaxDuration) {
            return 0;
        }
        return static_cast<double>(*duration) * kUnitsPerQuarter / static_cast<double>(divisions_);
    }

    // Divisions outside 1..kMaxDivisions are ignored and the previous value stays. Within one
    // <attributes>, transpose is read before the key, so the first key can be turned into concert
    // pitch whatever the document order.
    bool readAttributes(const pugi::xml_node& attributes) {
        if (const pugi::xml_node d = attributes.child("divisions")) {
            const std::optional<long long> value = integerOf(d.child_value());
            if (value && *value > 0 && *value <= kMaxDivisions) {
                divisions_ = *value;
            }
        }
        if (const pugi::xml_node transpose = attributes.child("transpose")) {
            const long long chromatic = integerOf(transpose.child_value("chromatic")).value_or(0);
            const long long octaves = integerOf(transpose.child_value("octave-change")).value_or(0);
            // E.g. chromatic -2 with octave-change -1 gives -14 semitones, added to every pitch of
            // the part.
            transpose_ = static_cast<int>(std::clamp(chromatic + 12 * octaves, -48LL, 48LL));
        }
        if (const pugi::xml_node key = attributes.child("key")) {
            if (!readKey(key)) {
                return false;
            }
        }
        if (const pugi::xml_node time = attributes.child("time")) {
            if (!readTime(time)) {
                return false;
            }
        }
        return true;
    }

    // Only the part's first key is taken, and only the score's first key is stored. A later
    // different fifths warns once for the whole score; a change of mode alone is not compared.
    bool readKey(const pugi::xml_node& key) {
        const std::optional<long long> fifths = integerOf(key.child_value("fifths"));
        if (!fifths) {
            return true;  // a key of its own steps: nothing to take from it
        }
        const int written = static_cast<int>(std::clamp(*fifths, -7LL, 7LL));
        const bool minor = textOf(key, "mode") == "minor";
        if (!partKey_) {
            partKey_ = {written, minor};
            if (!score_.haveKey) {
                score_.haveKey = true;
                // E.g. fifths 2 written with transpose -2: 2 + 7 * -2 = -12, which is 0 mod 12, so
                // the concert key is C; a result of 7 would become -5.
                int concert = written;
                if (transpose_ != 0) {
                    // Each semitone up is seven fifths up; the enharmonic nearer C is kept.
                    concert = ((written + 7 * transpose_) % 12 + 12) % 12;
                    if (concert > 6) {
                        concert -= 12;
                    }
                }
                score_.music.keyFifths = concert;
                score_.music.minor = minor;
            }
        } else if (partKey_->first != written && !score_.keyChangeWarned) {
            score_.keyChangeWarned = true;
            score_.music.warnings.push_back(
                "乐曲中途转调：保持第一个调，后面的音写出需要的升降号。");
        }
        return true;
    }

    // A senza-misura is refused only when no time was read yet; after one it is ignored. The first
    // readable signature must come to two, three or four quarters per measure, and later ones only
    // warn once if their length differs.
    bool readTime(const pugi::xml_node& time) {
        if (time.child("senza-misura")) {
            if (!score_.haveTime) {
                score_.error = "没有拍号的乐谱（自由节拍）不能导入";
                return false;
            }
            return true;
        }
        const std::string_view beatsText = textOf(time, "beats");
        const std::string_view typeText = textOf(time, "beat-type");
        // Beats may be a sum ("3+2").
        long long beats = 0;
        std::string_view rest = beatsText;
        bool valid = !rest.empty();
        // E.g. "3+2" gives 5. An empty part, as in "3+" or "+2", or a part above 1000 makes the
        // whole text invalid.
        while (valid && !rest.empty()) {
            const std::size_t plus = rest.find('+');
            const std::optional<long long> part = integerOf(rest.substr(0, plus));
            valid = part && *part > 0 && *part <= 1000;
            beats += valid ? *part : 0;
            rest = plus == std::string_view::npos ? std::string_view() : rest.substr(plus + 1);
            valid = valid && !(plus != std::string_view::npos && rest.empty());
        }
        const std::optional<long long> beatType = integerOf(typeText);
        const std::string shown = std::string(beatsText) + "/" + std::string(typeText);
        if (score_.haveTime) {
            const bool same = valid && beatType && *beatType > 0 &&
                              beats * 4 * kUnitsPerQuarter == score_.measureUnits * *beatType;
            if (!same && !score_.laterTimeWarned) {
                score_.laterTimeWarned = true;
                score_.music.warnings.push_back("乐曲中途改为 " + shown + " 拍：保持第一个拍号。");
            }
            return true;
        }
        // E.g. 6/8 gives 24 / 8 = 3 quarters and is kept as 3/4 with a warning, while 5/4 (five
        // quarters) and 7/8 (28 does not divide by 8) are refused.
        if (!valid || !beatType || *beatType <= 0 || *beatType > 1000 ||
            (beats * 4) % *beatType != 0 || (beats * 4) / *beatType < 2 ||
            (beats * 4) / *beatType > 4) {
            score_.error =
                "拍号 " + shown + " 不能写成简谱：每小节必须正好是两拍、三拍或四拍（四分音符）";
            return false;
        }
        score_.haveTime = true;
        const int quarters = static_cast<int>((beats * 4) / *beatType);
        score_.music.beatsPerMeasure = quarters;
        score_.measureUnits = quarters * kUnitsPerQuarter;
        if (*beatType != 4) {
            score_.music.warnings.push_back("拍号 " + shown + " 写成了 " +
                                            std::to_string(quarters) + "/4。");
        }
        return true;
    }

    // Only the score's first tempo counts. A <sound tempo> inside the direction wins over a
    // metronome mark; otherwise the first metronome with a readable per-minute and a known beat
    // unit is used.
    void readTempo(const pugi::xml_node& direction) {
        if (score_.haveTempo) {
            return;
        }
        if (const pugi::xml_node sound = direction.child("sound")) {
            readSoundTempo(sound);
            if (score_.haveTempo) {
                return;
            }
        }
        for (const pugi::xml_node type : direction.children("direction-type")) {
            const pugi::xml_node metronome = type.child("metronome");
            if (!metronome) {
                continue;
            }
            const std::optional<double> perMinute =
                leadingNumber(metronome.child_value("per-minute"));
            const std::string_view unit = textOf(metronome, "beat-unit");
            constexpr std::array<std::pair<std::string_view, double>, 8> kUnits = {{
                {"whole", 4},
                {"half", 2},
                {"quarter", 1},
                {"eighth", 0.5},
                {"16th", 0.25},
                {"32nd", 0.125},
                {"breve", 8},
                {"64th", 0.0625},
            }};
            const auto found =
                std::ranges::find_if(kUnits, [&](const auto& u) { return u.first == unit; });
            if (!perMinute || found == kUnits.end()) {
                continue;
            }
            double quarters = found->second;
            double dot = quarters / 2;
            // A dot adds half, a second dot half of that, ...
            for (auto d = metronome.child("beat-unit-dot"); d && dot > 0;
                 d = d.next_sibling("beat-unit-dot")) {
                quarters += dot;
                dot /= 2;
            }
            // E.g. a dotted quarter at 60: 1 + 0.5 = 1.5 quarters, so a tempo of 90 quarters per
            // minute.
            setTempo(*perMinute * quarters);
            return;
        }
    }

    // The tempo attribute is already in quarter notes per minute and must be one full decimal.
    void readSoundTempo(const pugi::xml_node& sound) {
        if (score_.haveTempo) {
            return;
        }
        if (const pugi::xml_attribute tempo = sound.attribute("tempo")) {
            if (const std::optional<double> value = decimalOf(tempo.value())) {
                setTempo(*value);
            }
        }
    }

    void setTempo(double quartersPerMinute) {
        // Values outside 1..10000 leave haveTempo unset, so a later tempo mark can still set it.
        if (quartersPerMinute >= 1 && quartersPerMinute <= 10000) {
            score_.haveTempo = true;
            score_.music.tempo = static_cast<int>(std::lround(quartersPerMinute));
        }
    }

    // The offset is read here as a whole number of divisions, and the onset is clamped to
    // 0..kMaxUnits. E.g. root-step B with root-alter -1 gives (11 - 1) = 10, written flat.
    void readHarmony(const pugi::xml_node& harmony) {
        const pugi::xml_node root = harmony.child("root");
        const std::string_view step = textOf(root, "root-step");
        if (step.size() != 1 || step[0] < 'A' || step[0] > 'G') {
            return;  // a function or no chord: nothing our chord line holds
        }
        const std::string_view kind = textOf(harmony, "kind");
        if (kind == "none") {
            return;
        }
        const double alter = decimalOf(root.child_value("root-alter")).value_or(0);
        const int shift = static_cast<int>(std::lround(std::clamp(alter, -2.0, 2.0)));
        const int natural = kStepPitchClass[static_cast<std::size_t>(step[0] - 'A')];
        double onset = pos_;
        if (const pugi::xml_node offset = harmony.child("offset")) {
            const std::optional<long long> value = integerOf(offset.child_value());
            if (value && std::abs(*value) <= kMaxDuration) {
                onset += static_cast<double>(*value) * kUnitsPerQuarter /
                         static_cast<double>(divisions_);
            }
        }
        ImportedChord chord;
        chord.onset = static_cast<int>(std::lround(std::clamp(onset, 0.0, kMaxUnits)));
        chord.root = ((natural + shift) % 12 + 12) % 12;
        chord.flat = shift < 0;
        chord.kind = chordKind(kind);
        result_->chords.push_back(chord);
    }

    // The sounding key and letter of a note's pitch; -1 for a rest, an
    // unpitched note or a key beyond MIDI.
    std::pair<int, int> pitchOf(const pugi::xml_node& note) const {
        // E.g. step G, octave 4 and no alter give (4 + 1) * 12 + 7 = 67; in a part transposing -2
        // that sounds as 65. Alterations are clamped to ±3 and rounded, so microtones go to the
        // nearest semitone.
        const pugi::xml_node p = note.child("pitch");
        if (!p) {
            return {-1, 0};
        }
        const std::string_view step = textOf(p, "step");
        const std::optional<long long> octave = integerOf(p.child_value("octave"));
        if (step.size() != 1 || step[0] < 'A' || step[0] > 'G' || !octave || *octave < -1 ||
            *octave > 10) {
            return {-1, 0};
        }
        const double alter = decimalOf(p.child_value("alter")).value_or(0);
        const int key = static_cast<int>((*octave + 1) * 12 +
                                         kStepPitchClass[static_cast<std::size_t>(step[0] - 'A')] +
                                         std::lround(std::clamp(alter, -3.0, 3.0)) + transpose_);
        if (key < 0 || key > 127) {
            return {-1, 0};
        }
        // A transposing part's letters are those of the written pitch.
        return {key, transpose_ == 0 ? step[0] - 'A' + 1 : 0};
    }

    // A grace note takes no time: it waits for the next note of the voice.
    // Of a chord of grace notes the top one is kept, as of any chord.
    void readGrace(const pugi::xml_node& note) {
        // The first note of any kind, grace or not, fixes the voice kept for the whole part. A
        // missing <voice> counts as "1".
        const std::string_view voice = textOf(note, "voice");
        const std::string voiceName = voice.empty() ? std::string("1") : std::string(voice);
        if (!voice_) {
            voice_ = voiceName;
        }
        const auto [pitch, letter] = pitchOf(note);
        if (pitch < 0) {
            return;
        }
        if (voiceName != *voice_) {
            ++score_.otherVoiceNotes;
            return;
        }
        if (note.child("chord")) {
            // A chord grace replaces the last grace only when it is higher; with no grace before
            // it, it is dropped.
            if (!graces_.empty() && pitch > graces_.back().pitch) {
                graces_.back() = {pitch, letter};
            }
            return;
        }
        graces_.push_back({pitch, letter});
        graceSlash_ = graceSlash_ ||
                      std::string_view(note.child("grace").attribute("slash").value()) == "yes";
    }

    void readNote(const pugi::xml_node& note) {
        if (note.child("grace")) {
            readGrace(note);
            return;
        }
        if (note.child("cue")) {
            // Cue notes take time but are not played.
            flush();
            pos_ += timeOf(note);
            return;
        }
        const bool chord = static_cast<bool>(note.child("chord"));
        const std::string_view voice = textOf(note, "voice");
        const std::string voiceName = voice.empty() ? std::string("1") : std::string(voice);
        if (!voice_) {
            voice_ = voiceName;
        }
        // Chord notes reuse the start of the note before them and do not move pos_. chordStart_ is
        // set by every non-chord note of any voice, so a chord note follows the note just read.
        const double time = timeOf(note);
        double start = pos_;
        if (chord) {
            start = chordStart_;
        } else {
            chordStart_ = pos_;
            pos_ += time;
        }
        // Notes of other voices still move pos_, so the times of later notes stay right; only the
        // pitched ones are counted for the warning.
        if (voiceName != *voice_) {
            if (!chord) {
                flush();
            }
            if (note.child("pitch")) {
                ++score_.otherVoiceNotes;
            }
            return;
        }
        const auto [pitch, letter] = pitchOf(note);
        // Unpitched (percussion) notes and keys beyond MIDI are not melody notes: rests.
        if (chord && pending_) {
            pending_->notations.add(noteMarks_.notations(note));
            if (pitch > pending_->pitch) {
                pending_->pitch = pitch;
                pending_->letter = letter;
                pending_->tieStart = hasTie(note, "start");
                pending_->tieStop = hasTie(note, "stop");
            }
            // A verse the chord's first note has no syllable of takes this note's.
            std::vector<Syllable> lyrics = verses_.read(note);
            std::vector<Syllable>& kept = pending_->lyrics;
            if (kept.size() < lyrics.size()) {
                kept.resize(lyrics.size());
            }
            for (std::size_t v = 0; v < lyrics.size(); ++v) {
                if (kept[v].text.empty()) {
                    kept[v] = std::move(lyrics[v]);
                }
            }
            return;
        }
        // A non-chord note first keeps the note before it. A zero-length note is then dropped, and
        // the graces read so far keep waiting for the next note.
        flush();
        if (time <= 0) {
            return;
        }
        PendingNote n;
        n.start = start;
        n.end = start + time;
        n.pitch = pitch;
        n.letter = letter;
        if (pitch >= 0) {
            n.graces = std::move(graces_);
            n.graceSlash = graceSlash_;
        } else {
            score_.gracesAlone += static_cast<int>(graces_.size());
        }
        graces_.clear();
        graceSlash_ = false;
        if (const pugi::xml_node modification = note.child("time-modification")) {
            const long long actual =
                integerOf(modification.child_value("actual-notes")).value_or(0);
            const long long normal =
                integerOf(modification.child_value("normal-notes")).value_or(0);
            if (actual > 0 && normal > 0 && actual != normal) {
                // Three in the time of two is a triplet, also in scaled forms such as 6:4. Any
                // other ratio, e.g. 5:4, is snapped to the grid in flush().
                if (actual * 2 == normal * 3) {
                    n.triplet = true;
                } else {
                    n.otherTuplet = true;
                }
            }
        }
        n.tieStart = hasTie(note, "start");
        n.tieStop = hasTie(note, "stop");
        n.lyrics = verses_.read(note);
        n.notations = noteMarks_.notations(note);
        pending_ = std::move(n);
    }

    // Keeps the note read last, once its chord is complete: tied on to the
    // note before it, or as a note of its own.
    void flush() {
        if (!pending_) {
            return;
        }
        // pending_ is emptied before any early return, so no note can be kept twice.
        PendingNote n = std::move(*pending_);
        pending_.reset();
        // A note left out starts no slur, but the slurs it stops end.
        NoteNotations stopsOnly;
        stopsOnly.slurStops = n.notations.slurStops;
        // Grace notes before a note that is left out or tied on go with it.
        const int graces = static_cast<int>(n.graces.size());
        if (n.end > kMaxUnits) {
            slurs_.apply(stopsOnly);
            score_.gracesAlone += graces;
            return;  // a chord note with no note before it, claiming a time beyond any song
        }
        long long onset = std::llround(n.start);
        long long end = std::llround(n.end);
        if (n.otherTuplet) {
            // E.g. a quintuplet sixteenth from 19.2 to 38.4 units becomes 24 to 36, and is counted
            // as moved.
            const long long gridOnset = std::llround(n.start / kTupletGrid) * kTupletGrid;
            const long long gridEnd = std::llround(n.end / kTupletGrid) * kTupletGrid;
            if (gridOnset != onset || gridEnd != end) {
                ++score_.movedTupletNotes;
            }
            onset = gridOnset;
            end = gridEnd;
        }
        // Rounding or the grid can leave a note with no length. Like any note left out, it still
        // ends its slurs, and its graces are counted as alone.
        if (end <= onset) {
            slurs_.apply(stopsOnly);
            score_.gracesAlone += graces;
            return;
        }
        std::vector<ImportedNote>& notes = result_->part.notes;
        if (!notes.empty()) {
            ImportedNote& last = notes.back();
            if (onset < last.onset) {
                slurs_.apply(stopsOnly);
                score_.gracesAlone += graces;
                return;  // goes back in time within one voice: a damaged score
            }
            // A tie between a triplet and a plain note is let go: merged, the
            // note would break its triplet group; struck again, it keeps it.
            if (n.tieStop && lastTieOpen_ && n.pitch >= 0 && last.pitch == n.pitch &&
                last.triplet == n.triplet && last.onset + last.duration == onset) {
                // The last note grows to this note's end. This note's lyrics are not used, and
                // lastTieOpen_ follows its own tie start, so a chain of ties merges into one note.
                last.duration = static_cast<int>(end - last.onset);
                lastTieOpen_ = n.tieStart;
                // The tied-on end of a note gives its marks and slurs to the note.
                last.marks.marks =
                    static_cast<std::uint8_t>(last.marks.marks | n.notations.marks.marks);
                if (last.marks.dynamic == Dynamic::None) {
                    last.marks.dynamic = n.notations.marks.dynamic;
                }
                slurs_.apply(n.notations);
                score_.gracesAlone += graces;
                return;
            }
            // A kept note that still sounds at this onset is cut to end here, rests included, and
            // removed if that leaves it with no length.
            if (last.onset + last.duration > onset) {
                last.duration = static_cast<int>(onset - last.onset);
                if (last.duration <= 0) {
                    notes.pop_back();
                }
            }
        }
        ImportedNote kept;
        kept.onset = static_cast<int>(onset);
        kept.duration = static_cast<int>(end - onset);
        kept.pitch = n.pitch;
        kept.letter = n.letter;
        kept.triplet = n.triplet;
        if (n.pitch >= 0) {
            kept.lyrics = std::move(n.lyrics);
            kept.marks = n.notations.marks;
            // Only the last kMaxGraceNotes graces are kept; the surplus at the front is counted
            // for the warning and erased.
            if (graces > kMaxGraceNotes) {
                // The last ones lead into the note; the first are let go.
                score_.gracesBeyondFour += graces - kMaxGraceNotes;
                n.graces.erase(n.graces.begin(), n.graces.end() - kMaxGraceNotes);
            }
            kept.graces = std::move(n.graces);
            kept.graceSlash = n.graceSlash;
        }
        if (!notes.empty()) {
            // The previous kept note is marked as slurred into this one when a slur was open after
            // it, before this note's own slurs are applied; rests get the flag too.
            notes.back().slurNext = slurs_.slursInto();
        }
        slurs_.apply(n.notations);
        result_->hasNotes = result_->hasNotes || n.pitch >= 0;
        // Only a pitched note can carry a tie into the next one.
        lastTieOpen_ = n.tieStart && n.pitch >= 0;
        notes.push_back(std::move(kept));
    }

    ScoreState& score_;
    PartResult* result_ = nullptr;
    // 1 until the score gives <divisions>.
    long long divisions_ = 1;
    int transpose_ = 0;
    double measureStart_ = 0;
    double pos_ = 0;
    double chordStart_ = 0;
    // The fifths and mode of this part's first key, compared against later keys.
    std::optional<std::pair<int, bool>> partKey_;
    // The voice kept for the part, fixed by its first note.
    std::optional<std::string> voice_;
    MusicXmlVerses verses_;
    std::optional<PendingNote> pending_;
    bool lastTieOpen_ = false;
    MusicXmlMarkReader marks_;
    MusicXmlNoteMarkReader noteMarks_;
    SlurFollower slurs_;
    std::vector<ImportedGrace> graces_;  // read since the voice's last note
    bool graceSlash_ = false;
};

struct PartInfo {
    std::string name;
    int program = 0;
};

// The name and program of each part, by id.
std::map<std::string, PartInfo, std::less<>> partInfos(const pugi::xml_node& partList) {
    std::map<std::string, PartInfo, std::less<>> infos;
    for (const pugi::xml_node scorePart : partList.children("score-part")) {
        const auto [entry, added] = infos.try_emplace(scorePart.attribute("id").value());
        if (!added) {
            continue;
        }
        PartInfo& info = entry->second;
        info.name = trimmed(scorePart.child_value("part-name"));
        for (const pugi::xml_node instrument : scorePart.children("midi-instrument")) {
            if (const std::optional<long long> program =
                    integerOf(instrument.child_value("midi-program"))) {
                info.program = static_cast<int>(std::clamp(*program, 1LL, 128LL)) - 1;
                break;
            }
        }
    }
    return infos;
}

// The title is taken from work-title, else from movement-title. Parts are read one after another
// over the shared state, and the first refusal ends the whole score with that part's error.
ReadResult readScore(const pugi::xml_document& doc) {
    ReadResult result;
    const pugi::xml_node root = doc.document_element();
    const std::string_view rootName = root.name();
    const bool timewise = rootName == "score-timewise";
    if (rootName != "score-partwise" && !timewise) {
        result.error = "不是 MusicXML 乐谱：文件的根元素是 <" + std::string(rootName) + ">";
        return result;
    }
    ImportedMusic music;
    const std::string_view workTitle = trimmed(root.child("work").child_value("work-title"));
    const std::string_view movementTitle = trimmed(root.child_value("movement-title"));
    if (!workTitle.empty()) {
        music.title = workTitle;
    } else if (!movementTitle.empty()) {
        music.title = movementTitle;
    }

    ScoreState state(music);
    const auto infos = partInfos(root.child("part-list"));
    std::vector<PartResult> parts;
    for (const PartSource& source : partSources(root, timewise)) {
        PartResult part;
        if (const auto info = infos.find(source.id); info != infos.end()) {
            part.part.name = info->second.name;
            part.part.program = info->second.program;
        }
        PartReader reader(state);
        if (!reader.read(source, part)) {
            result.error = state.error;
            return result;
        }
        parts.push_back(std::move(part));
    }
    // The main melody is the first part with a pitched note, and only parts with pitched notes are
    // kept in the result.
    const auto main = std::ranges::find_if(parts, [](const PartResult& p) { return p.hasNotes; });
    if (main == parts.end()) {
        result.error = "乐谱中没有音符";
        return result;
    }
    if (state.otherVoiceNotes > 0) {
        music.warnings.push_back(std::to_string(state.otherVoiceNotes) +
                                 "个第二声部的音符没有导入：每个声部只保留它第一个音所在的声部。");
    }
    if (state.versesLeftOut) {
        music.warnings.push_back("有的声部歌词多于" + std::to_string(MusicXmlVerses::kMostVerses) +
                                 "段，多出的段没有导入。");
    }
    if (state.gracesBeyondFour > 0) {
        music.warnings.push_back(std::to_string(state.gracesBeyondFour) +
                                 "个倚音没有导入：一个音前最多写4个倚音，只保留了最后4个。");
    }
    if (state.gracesAlone > 0) {
        music.warnings.push_back(
            std::to_string(state.gracesAlone) +
            "个倚音没有导入：它们后面没有新奏出的音符（是休止符、延音线连着的音或曲末）。");
    }
    if (const std::string changed = nearestMarksWarning(state.markChanges); !changed.empty()) {
        music.warnings.push_back(changed);
    }
    if (state.movedTupletNotes > 0) {
        music.warnings.push_back(std::to_string(state.movedTupletNotes) +
                                 "个非三连音的连音符已移到最近的三十二分音符位置。");
    }
    // Every part moves by the main melody's pickup, so that they stay together.
    const int shift = main->pickupShift;
    // Chords come from the main part, or from the first other part that has any, and are all moved
    // by the main part's shift.
    std::vector<ImportedChord> chords = main->chords;
    if (chords.empty()) {
        for (const PartResult& p : parts) {
            if (!p.chords.empty()) {
                chords = p.chords;
                break;
            }
        }
    }
    for (ImportedChord& chord : chords) {
        chord.onset += shift;
    }
    std::ranges::stable_sort(chords, {}, &ImportedChord::onset);
    music.chords = std::move(chords);
    // The structure is the main melody's, as its measures are the song's.
    music.pickup = main->pickup;
    music.measureMarks = main->marks;
    for (ImportedMeasureMarks& m : music.measureMarks) {
        m.onset += shift;
    }
    // The main part goes first, then the other parts with notes in score order.
    std::vector<PartResult*> order{&*main};
    for (PartResult& p : parts) {
        if (&p != &*main && p.hasNotes) {
            order.push_back(&p);
        }
    }
    for (PartResult* p : order) {
        for (ImportedNote& note : p->part.notes) {
            note.onset += shift;
        }
        music.parts.push_back(std::move(p->part));
    }
    result.music = std::move(music);
    return result;
}

ReadResult readScoreBytes(std::span<const std::uint8_t> bytes) {
    std::string unzipped;
    std::span<const std::uint8_t> text = bytes;
    // A ZIP archive begins with the bytes "PK"; anything else is parsed as XML directly.
    if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == 'K') {
        ReadResult result;
        if (!unzippedScore(bytes, unzipped, result.error)) {
            return result;
        }
        // text points into unzipped, which lives until this function returns, after parsing.
        text = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(unzipped.data()),
                                             unzipped.size());
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed) {
        ReadResult result;
        result.error = std::string("不是 XML 文件：") + parsed.description() + "，位置 " +
                       std::to_string(parsed.offset);
        return result;
    }
    return readScore(doc);
}

}  // namespace

// Every refusal says what could not be read first, as the MIDI reader's do.
ReadResult readMusicXml(std::span<const std::uint8_t> bytes) {
    // Errors from every stage get the same lead-in; a result that holds music is returned
    // unchanged, warnings included.
    ReadResult result = readScoreBytes(bytes);
    if (!result.music) {
        result.error = "不能读取 MusicXML 文件：" + result.error;
    }
    return result;
}

}  // namespace lumora
