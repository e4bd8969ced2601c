/*
 * Exports songs to Standard MIDI File bytes and checks them byte by byte. The fixture exports
 * through ExportMidi into a MidiExportBuffer and turns that into a file image with midiFileImage,
 * failing the test on any error. A 14-byte header and an 8-byte track header come first, so the
 * track events start at index 22, and the events helper walks them back into absolute ticks. The
 * tests cover the empty song, note timing at 96 ticks a beat, the tempo event, fillers in long
 * silences and export from a paused column.
 */
#include <gtest/gtest.h>

#include "PlayFixture.h"
#include "files/MidiExport.h"

namespace lumora {
namespace {

class Export : public test::PlayFixture {
  protected:
    // ExportMidi fills the buffer from the fixture's song and playback state; midiFileImage adds
    // the headers and sets error when it fails.
    std::vector<std::uint8_t> exportFile() {
        MidiExportBuffer buffer = ExportMidi(song, playback, out, ui);
        std::string error;
        std::vector<std::uint8_t> file = midiFileImage(buffer, error);
        EXPECT_TRUE(error.empty()) << error;
        return file;
    }
};

std::vector<std::uint8_t> bytesAt(const std::vector<std::uint8_t>& v, std::size_t from,
                                  std::size_t count) {
    // Takes count bytes starting at from; the caller keeps the range in bounds.
    return {v.begin() + static_cast<std::ptrdiff_t>(from),
            v.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

TEST_F(Export, StartUpSongMakesFiftySevenBytes) {
    const auto file = exportFile();
    // The header gives format 0, one track and 0x60 = 96 ticks a beat. The 35 track bytes are the
    // tempo event (7), the text event (4 + 14), two program changes (3 each) and, after a delta of
    // 2, the end of track (4): 57 bytes in all.
    std::vector<std::uint8_t> expected = {
        'M', 'T', 'h', 'd', 0,  0, 0,    6,    0, 0,    0,    1,    0, 0x60, 'M',  'T', 'r',
        'k', 0,   0,   0,   35, 0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0, 0xFF, 0x01, 14};
    for (char c : std::string_view("made by Lumora")) {
        expected.push_back(static_cast<std::uint8_t>(c));
    }
    const std::vector<std::uint8_t> tail = {0, 0xC0, 0, 0, 0xC1, 0, 2, 0xFF, 0x2F, 0};
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(file, expected);
    // Export must leave the export mode, the tempo and the live output as they were.
    EXPECT_EQ(playback.ExportMode, 0);
    EXPECT_EQ(song.SongHeader.Tempo, 120);
    EXPECT_TRUE(out.notes().empty());
}

TEST_F(Export, TwoNotesOneBeatApart) {
    write(1, 1, 2);
    write(1, 3, 3);
    const auto file = exportFile();
    // Track data from index 25: the program changes, then the notes.
    const std::size_t notes = 22 + 25 + 6;
    // The offset 22 + 25 + 6 skips the headers, the tempo and text events and the two program
    // changes. Key 60 sounds on channel 1 at delta 0 and ends 0x60 = 96 ticks later, and key 62
    // starts at once.
    EXPECT_EQ(bytesAt(file, notes, 12),
              (std::vector<std::uint8_t>{0, 0x91, 0x3C, 0x64, 0x60, 0x81, 0x3C, 0x64, 0, 0x91, 0x3E,
                                         0x64}));
}

TEST_F(Export, TempoEvent) {
    // The tempo is microseconds per beat in three bytes: 120 gives 500,000 (0x07A120) and 100
    // gives 600,000. Every tempo below 60, zero and negatives included, writes the 1,000,000 of
    // tempo 60.
    const std::pair<int, std::vector<std::uint8_t>> cases[] = {
        {120, {0x07, 0xA1, 0x20}}, {100, {0x09, 0x27, 0xC0}},   {70, {0x0D, 0x14, 0x36}},
        {60, {0x0F, 0x42, 0x40}},  {59, {0x0F, 0x42, 0x40}},    {4, {0x0F, 0x42, 0x40}},
        {0, {0x0F, 0x42, 0x40}},   {-32768, {0x0F, 0x42, 0x40}}};
    for (const auto& [tempo, bytes] : cases) {
        song.SongHeader.Tempo = static_cast<std::int16_t>(tempo);
        const auto file = exportFile();
        // The tempo's three data bytes follow the delta and FF 51 03 at the start of the track.
        EXPECT_EQ(bytesAt(file, 22 + 4, 3), bytes) << tempo;
        EXPECT_EQ(song.SongHeader.Tempo, tempo);
    }
}

TEST_F(Export, NoSoundOutlastsTheSongAtTheSlowestTempo) {
    write(1, 1, 2);
    write(1, 3, 3);
    const MidiExportBuffer buffer = ExportMidi(song, playback, out, ui);
    const std::vector<TimedMessage> slowest = exportedMessages(buffer, 60);
    ASSERT_FALSE(slowest.empty());
    // The last message comes two beats in: two seconds at 60.
    EXPECT_EQ(slowest.back().micros, 2'000'000);
    for (const std::int16_t tempo : {59, 4, 1, 0, -32768}) {
        // Tempos below 60 time the messages as 60 does, so nothing plays longer than it does at
        // 60.
        EXPECT_EQ(exportedMessages(buffer, tempo), slowest) << tempo;
    }
    // At 120 the same two beats take 1 s.
    EXPECT_EQ(exportedMessages(buffer, 120).back().micros, 1'000'000);
}

struct Event {
    int tick;
    std::vector<std::uint8_t> bytes;  // without the delta-time
};

// The track's events with their absolute ticks.
std::vector<Event> events(const std::vector<std::uint8_t>& file) {
    std::vector<Event> out;
    std::size_t i = 22;
    int tick = 0;
    while (i < file.size()) {
        // Each delta is read as one byte; in these tests the fillers keep every gap at 97 ticks or
        // less.
        tick += file[i];
        const std::uint8_t status = file[i + 1];
        // A meta event is FF, a type, a length byte and its data; a program change takes two bytes
        // and any other status three.
        const std::size_t length = status == 0xFF            ? 3u + file[i + 3]
                                   : (status & 0xF0) == 0xC0 ? 2u
                                                             : 3u;
        out.push_back({tick, bytesAt(file, i + 1, length)});
        i += 1 + length;
    }
    return out;
}

TEST_F(Export, LongSilencesGetFillers) {
    write(1, 1, 2, 0);
    write(1, 12, 2, 0);  // a whole measure of rests between
    for (int c = 3; c <= 7; c += 2) {
        write(1, c, 1, 0);
    }
    const auto file = exportFile();
    int last = 0;
    std::vector<int> fillers;
    for (const Event& e : events(file)) {
        EXPECT_LE(e.tick - last, 97);
        last = e.tick;
        // The filler is a text meta event with four bytes of data.
        if (e.bytes == std::vector<std::uint8_t>{0xFF, 0x01, 0x04, 'O', 'r', 'v', 'y'}) {
            fillers.push_back(e.tick);
        }
    }
    // Each note ends after a beat; the silences after them are bridged every 97 ticks.
    EXPECT_EQ(fillers, (std::vector<int>{193, 290, 577, 674}));
}

TEST_F(Export, PausedColumnLeavesOutEarlierNotes) {
    write(1, 1, 2);
    write(1, 3, 3);
    write(1, 5, 4);
    // Columns before 5 are played without sound.
    playback.ResumeColumn = 5;
    const auto file = exportFile();
    std::vector<Event> notes;
    for (const Event& e : events(file)) {
        if ((e.bytes[0] & 0xF0) == 0x90 || (e.bytes[0] & 0xF0) == 0x80) {
            notes.push_back(e);
        }
    }
    // The time of the left-out notes still counts.
    ASSERT_EQ(notes.size(), 3u);
    // The column-3 note still ends at tick 192, and the column-5 note sounds from there until tick
    // 288, so each skipped column still takes its 96 ticks.
    EXPECT_EQ(notes[0].tick, 192);
    EXPECT_EQ(notes[0].bytes, (std::vector<std::uint8_t>{0x81, 62, 100}));
    EXPECT_EQ(notes[1].bytes, (std::vector<std::uint8_t>{0x91, 64, 100}));
    EXPECT_EQ(notes[2].tick, 288);
    EXPECT_EQ(notes[2].bytes, (std::vector<std::uint8_t>{0x81, 64, 100}));
}

}  // namespace
}  // namespace lumora
