// Feeds arbitrary bytes to the song-file reader and runs every stage of the
// program over each song it accepts: the dump, the MIDI export, the MusicXML
// export, the page layout, a paint of the score, the automatic chords, bass
// and drums, some playback ticks, and an undo and a redo. A song that opens
// must survive all of them, with the sanitizers watching.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "cli/SongJson.h"
#include "editing/EditContext.h"
#include "editing/SongHistory.h"
#include "files/MidiExport.h"
#include "files/MusicXmlExport.h"
#include "files/SongFile.h"
#include "harmony/Accompaniment.h"
#include "model/Song.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"
#include "playback/NullOut.h"
#include "playback/PlayContext.h"
#include "playback/PlaybackState.h"
#include "playback/Transport.h"
#include "view/Canvas.h"
#include "view/Renderer.h"
#include "view/SheetLayout.h"
#include "view/SheetPainter.h"
#include "view/ViewLayout.h"

namespace {

using namespace lumora;

constexpr int kTicks = 100;

// Takes every drawing call and keeps nothing but a count, so that the
// renderer's own arithmetic is what the sanitizers see.
class CountingCanvas final : public Canvas {
  public:
    void clear() override { ++calls; }
    void setFontSize(double points) override { size = points; }
    double fontSize() const override { return size; }
    void text(int, int, std::string_view utf8) override { calls += utf8.size(); }
    double textWidth(std::string_view utf8) const override {
        return static_cast<double>(utf8.size()) * size / 2.0;
    }
    void line(int, int, int, int) override { ++calls; }
    void picture(SymbolPicture, int, int, int, int) override { ++calls; }
    void tripletMark(int, int) override { ++calls; }
    void invertBox(int, int, int, int) override { ++calls; }
    void italicText(int, int, std::string_view utf8, TextAnchor) override { calls += utf8.size(); }
    void strokePath(const BezierPath& path, double) override { calls += path.pieces.size(); }

    std::size_t calls = 0;
    double size = kScoreFontPoints;
};

// The same for an engraved page.
class CountingSheetCanvas final : public SheetCanvas {
  public:
    void text(double, double, std::string_view utf8, const SheetFont&) override {
        calls += utf8.size();
    }
    void fillRect(double, double, double, double) override { ++calls; }
    void fillDot(double, double, double) override { ++calls; }
    void fillPath(const SheetPath& path) override { calls += path.pieces.size(); }
    void strokePath(const SheetPath& path, double) override { calls += path.pieces.size(); }

    std::size_t calls = 0;
};

void exportAll(const Song& song) {
    (void)cli::songToJson(song).dump();
    {
        auto copy = std::make_unique<Song>(song);
        PlaybackState state;
        NullOut silent;
        RecordingUiHost quiet;
        MidiExportBuffer buffer = ExportMidi(*copy, state, silent, quiet);
        std::string error;
        (void)midiFileImage(buffer, error);
    }
    (void)musicXmlDocument(song);
    const NominalSheetMetrics metrics;
    const SheetLayout sheet =
        layoutSheet(song, metrics, sheetPaper(210.0, 297.0), SheetOptions{true, {}, {}});
    CountingSheetCanvas paper;
    for (int page = 0; page < static_cast<int>(sheet.pages.size()); ++page) {
        paintSheetPage(song, metrics, sheet, page, paper);
    }
    const ViewLayout layout;
    CountingCanvas canvas;
    ViewPort view;
    view.LastViewColumn = 160;
    view.LastViewRow = 12;
    MPaintAll(song, layout, view, canvas);
    view.F = static_cast<std::int16_t>(song.SongHeader.EndColumn > 40 ? 40 : 0);
    view.V = 16;
    MPaintAll(song, layout, view, canvas);
}

void playSome(Song& song) {
    PlaybackState state;
    NullOut silent;
    RecordingUiHost quiet;
    PlayContext ctx{song, state, silent, quiet};
    beginPlayback(ctx);
    for (int i = 0; i < kTicks && state.IsPlaying != 0; ++i) {
        PlayTick(ctx);
    }
    if (state.IsPlaying != 0) {
        StopSong(ctx);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DecodedSong opened = decodeSongFile(std::span<const std::uint8_t>(data, size));
    if (opened.error != SongFileError::None) {
        return 0;
    }
    auto song = std::make_unique<Song>();
    applySongFile(*song, std::move(opened.contents));
    (void)ShowSongHeader(*song);
    (void)FillTrackGrid(*song);

    exportAll(*song);
    playSome(*song);

    SongHistory history;
    history.reset(*song, song->SongHeader.Title);
    PlaybackState state;
    RecordingUiHost quiet;
    EditContext ctx{*song, state, quiet};
    MelodyTally tally;
    autoHexian(ctx, tally);
    autoBassLine(ctx, tally);
    AutoDrums(ctx);
    history.record(*song, song->SongHeader.Title);

    // What the accompaniment wrote goes through every stage too.
    exportAll(*song);
    playSome(*song);

    std::string title;
    if (history.undo(*song, title)) {
        (void)history.redo(*song, title);
    }
    return 0;
}
