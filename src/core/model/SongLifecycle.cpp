/*
 * Builds a fresh song at start-up or on a new-song request, and turns song state into the texts
 * the main window shows. InitSong and NewSong both clear the grid and extras, reset the header,
 * rebuild the 21 lines with setUpLines, and then notify the UI through announceNewSong. Only
 * InitSong calls tables() first and zeroes LastLineIndex; only NewSong asks for a redraw.
 * ShowSongHeader and FillTrackGrid only read the song.
 */
#include "model/SongLifecycle.h"

#include "harmony/KeyChordCodes.h"
#include "harmony/Tables.h"
#include "model/LineKinds.h"
#include "model/UiHost.h"

#include <utility>

namespace lumora {

namespace {

constexpr std::int16_t kStartVolume = 100;

void resetHeader(SongHeaderRecord& header, std::string title, std::int16_t timeSignature,
                 std::int16_t diao) {
    header.TimeSignature = timeSignature;
    header.Title = std::move(title);
    header.Comment.clear();
    header.EndColumn = 1;
    header.Diao = diao;
    header.Tempo = kDefaultTempo;
}

void announceNewSong(Song& song, UiHost& ui) {
    ui.fillTrackGrid();
    song.CurrentFileName = kUntitledFileName;
    // The caption is built after the file name is reset, so a new song's caption always names the
    // untitled file.
    song.Caption = kCaptionPrefix + song.CurrentFileName;
    ui.setCaption(song.Caption);
    ui.showSongHeader();
}

}  // namespace

void setUpLines(Song& song) {
    for (int i = 0; i < kLines; ++i) {
        track& line = song.Tracks[static_cast<std::size_t>(i)];
        line = track{};
        line.LineHao = static_cast<std::int16_t>(i);
        // Each line opens with a bar line in column 0, so the backward search of getXiaoJieBegin
        // finds a bar for every column instead of giving -1.
        song.ScoreGrid.note(0, i) = kCodeBar;
        line.geci.assign(1, U'\uFF5C');  // ｜
        line.Volume = kStartVolume;
        line.Chanel = static_cast<std::uint8_t>(i % 16);
    }
    song.Tracks[kChordLine].shuxing = kKindChord;
    song.Tracks[kChordLine].name = "和声部";
    song.Tracks[kMainMelodyLine].shuxing = kKindMainMelody;
    song.Tracks[kMainMelodyLine].name = "主旋律";
}

void InitSong(Song& song, UiHost& ui) {
    tables();
    song.ScoreGrid.clear();
    song.Extras = {};
    resetHeader(song.SongHeader, kUntitledTitle, kTime44, kDefaultDiao);
    song.SongHeader.LastLineIndex = 0;
    setUpLines(song);
    announceNewSong(song, ui);
}

void NewSong(Song& song, const NewSongChoice& choice, UiHost& ui) {
    song.ScoreGrid.clear();
    song.Extras = {};
    // LastLineIndex keeps its value until the song is written.
    resetHeader(song.SongHeader, choice.title, choice.JiePai, choice.Diao);
    setUpLines(song);
    announceNewSong(song, ui);
    ui.redraw();
}

SongHeaderView ShowSongHeader(const Song& song) {
    const SongHeaderRecord& h = song.SongHeader;
    return SongHeaderView{
        .titleBox = h.Title,
        .keyButton = "1=" + getDiaoName(static_cast<std::uint8_t>(h.Diao)),
        .tempoSlider = h.Tempo,
        .tempoText = "每分钟" + std::to_string(h.Tempo) + "拍",
        .timeSignature = timeSignatureText(h.TimeSignature),
    };
}

std::array<TrackGridLine, kLines> FillTrackGrid(const Song& song) {
    const InstrumentNameTable& names = tables().InstrumentNames;
    std::array<TrackGridLine, kLines> rows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const track& line = song.Tracks[i];
        const auto program = static_cast<std::size_t>(line.yueqi_bianhao);
        rows[i] = TrackGridLine{
            .name = line.name,
            .instrument = program < names.size() ? names[program] : std::string(),
            .channel = std::to_string(line.Chanel),
            .volume = "音量=" + std::to_string(line.Volume),
            .kind = line.shuxing,
        };
    }
    return rows;
}

}  // namespace lumora
