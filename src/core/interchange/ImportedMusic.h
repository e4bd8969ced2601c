#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "interchange/HeardNote.h"
#include "model/SongExtras.h"
#include "score/MeasureMarks.h"
#include "score/NoteMarks.h"

namespace lumora {

struct Song;
class UiHost;

// Music read from a file of another program, before it becomes a song: what
// the MusicXML and MIDI readers hand to buildImportedSong. Times are in units
// of 96 per quarter note, counted from the start of the first full measure's
// opening bar minus the pickup (a pickup measure is padded with rests in front,
// so onset 0 is the first beat of measure 1).
// A grace note the source writes before a note: its key as it sounds and
// its letter, as ImportedNote gives them.
struct ImportedGrace {
    int pitch = 0;
    int letter = 0;
};

struct ImportedNote {
    int onset = 0;     // units from the start
    int duration = 0;  // units; notes tied in the source come as one note
    int pitch = -1;    // MIDI key as it sounds; -1 for a rest
    // The letter the source spells the pitch with (1 = A .. 7 = G), or 0 when
    // it has none (MIDI): Fb in Eb major is written b2, E in the same key #1.
    int letter = 0;
    // Part of a 3:2 group in the source (MusicXML tuplets, MIDI notes on the
    // triplet grid); its duration is already the sounding one (32 for a
    // triplet eighth).
    bool triplet = false;
    // The syllable each verse sings on the note, by verse (the first verse
    // first); a verse without one here has an empty text. A note held under
    // the extender of the syllable before has none.
    std::vector<Syllable> lyrics;
    // Fermata, breath ... trill, the dynamic and the hairpin mark at the note
    // (notes only); and whether a slur goes on from it to the next note.
    NoteMarks marks{};
    bool slurNext = false;
    // The grace notes before it, in the order they sound (at most four), and
    // whether they are short ones, written with a slash.
    std::vector<ImportedGrace> graces{};
    bool graceSlash = false;
};

// One part (MusicXML) or track (MIDI), with only its top notes: no chords,
// no overlaps; rests may be left out (gaps are rests).
struct ImportedPart {
    std::string name;  // UTF-8
    int program = 0;   // General MIDI program, 0..127
    std::vector<ImportedNote> notes;
    // Every note of the part as the file plays it, chords and all, in units
    // from the start (not put on the grid): what the melody choice and the
    // chord finder listen to. Only the MIDI reader fills it.
    std::vector<HeardNote> sounding;
};

// A chord symbol over the melody (MusicXML harmony).
enum class ImportedChordKind : std::uint8_t { Major, Minor, Seventh, MinorSeventh };
struct ImportedChord {
    int onset = 0;      // units
    int root = 0;       // pitch class of the root, 0 = C .. 11 = B
    bool flat = false;  // spelled with a flat (bB rather than #A)
    ImportedChordKind kind = ImportedChordKind::Major;
};

// The structure marks of one measure of the source (repeats, endings, jumps,
// bar lines; its length is left 0), by the time its opening bar stands at.
struct ImportedMeasureMarks {
    int onset = 0;  // units, as the notes'
    MeasureMarks marks;
};

// Where the music came from: the lead sheet is made of MIDI files only, and
// our own MIDI export's parts are the lines of a song, kept in their order.
enum class ImportedOrigin : std::uint8_t { Score, Midi, OurMidi };

struct ImportedMusic {
    ImportedOrigin origin = ImportedOrigin::Score;
    std::string title = "无标题";  // UTF-8
    int tempo = 120;               // quarter notes a minute, as read
    // The first key signature: fifths from C (-7..7), and whether it is minor
    // (a minor key becomes its relative major: A minor is 1=C).
    int keyFifths = 0;
    bool minor = false;
    // The warning that names a key found from the notes (a MIDI file without
    // a key signature, or with one its notes contradict), or -1: a key the
    // user chooses makes it moot.
    int keyWarning = -1;
    int beatsPerMeasure = 4;  // 4, 3 or 2 quarter notes: the readers map, infer or refuse the rest
    std::vector<ImportedPart> parts;  // as the reader found them: in the file's order
    // The part a user would name as the melody (an index into parts): the
    // lead sheet puts it first. The MIDI reader chooses it; 0 for a score.
    std::size_t melody = 0;
    std::vector<ImportedChord> chords;
    // The chords were heard in the file's accompaniment (findChords), not
    // read as symbols: the song spells their roots for its key, writes each
    // where it changes, and its chord line plays them as broken chords.
    bool chordsHeard = false;
    // The first measure's length when it is a pickup, else 0; the music is
    // padded in front all the same (see ImportedNote).
    int pickup = 0;
    std::vector<ImportedMeasureMarks> measureMarks;  // of measures that have any, in order
    std::vector<std::string> warnings;               // UTF-8, one line each, in the order met
};

// The outcome of an import: the song is replaced only when ok.
struct ImportOutcome {
    bool ok = false;
    std::string error;                  // why not, UTF-8
    std::vector<std::string> warnings;  // the readers' and the builder's, UTF-8
};

// Makes a new song of the music through the note writer and the measure
// layout, as if typed: the key (Diao) from the first key signature, the time
// signature, the tempo kept within 60..200, the first part on the main melody
// and up to 18 more parts on melody lines 2.. with their names and programs,
// each verse of a part's lyrics on a lyrics line of its own under the part
// (the syllables whole among the song's syllables, their first characters in
// the line's text; verses that find no line left are named in a warning),
// chords on the chord line, each note's marks on it and its slur as arc
// flags (see writeImportedMarks). Pitches are written relative to the key: degree, up to three
// octave dots, sharps and flats; durations become underlines, dots, dashes and ties as jianpu
// writes them, triplets become triplet groups, and anything off the grid is rounded with one
// warning. A pickup becomes a first measure of its length (padded with rests, with a warning, when
// a song cannot hold that length), and the measures get the music's structure marks. A song longer
// than the grid is refused with "歌曲太长，不能再增加小节。". On refusal the
// song is untouched.
ImportOutcome buildImportedSong(const ImportedMusic& music, Song& song, UiHost& ui);

}  // namespace lumora
