/*
 * Tests how InitSong and NewSong set up a song, and what the header view, the track grid rows and
 * the shared instrument tables show for it. RecordingUiHost counts the caption, grid, header and
 * redraw calls that each of them makes.
 */
#include <gtest/gtest.h>

#include "SongFixtures.h"
#include "harmony/Tables.h"
#include "model/LineKinds.h"

namespace lumora {
namespace {

using test::appendRestMeasure;
using test::setCell;

TEST(SongLifecycle, StartUpSongHasOnlyTheOpeningBars) {
    Song song;
    RecordingUiHost ui;
    InitSong(song, ui);

    for (int line = 0; line < kLines; ++line) {
        EXPECT_EQ(song.ScoreGrid.note(0, line), kCodeBar);
        // Samples every 97th column rather than all of them.
        for (int col = 1; col < kColumns; col += 97) {
            ASSERT_TRUE(song.ScoreGrid.isEmpty(col, line)) << col << "," << line;
        }
    }
    // A default-built header record must equal the one InitSong leaves, so every header field
    // keeps its default.
    const SongHeaderRecord expected{};
    EXPECT_EQ(song.SongHeader, expected);
    EXPECT_EQ(song.SongHeader.Title, "无标题");
    EXPECT_EQ(song.SongHeader.EndColumn, 1);
    EXPECT_EQ(song.CurrentFileName, "无标题.MUS");
    EXPECT_EQ(ui.caption, "Lumora---无标题.MUS");
    EXPECT_EQ(song.Caption, ui.caption);
    // InitSong fills the grid once and shows the header once.
    EXPECT_EQ(ui.gridFills, 1);
    EXPECT_EQ(ui.headerShows, 1);
}

TEST(SongLifecycle, LinesGetTheirStartValues) {
    Song song;
    RecordingUiHost ui;
    InitSong(song, ui);
    for (int i = 0; i < kLines; ++i) {
        const track& t = song.Tracks[static_cast<std::size_t>(i)];
        EXPECT_EQ(t.LineHao, i);
        EXPECT_EQ(t.Volume, 100);
        EXPECT_EQ(t.yueqi_bianhao, 0);
        EXPECT_EQ(t.geci, U"｜");
        EXPECT_EQ(t.CurrentPlayCOL, 0);
    }
    EXPECT_EQ(song.Tracks[0].shuxing, "和声");
    EXPECT_EQ(song.Tracks[0].name, "和声部");
    EXPECT_EQ(song.Tracks[1].shuxing, "主旋律");
    EXPECT_EQ(song.Tracks[1].name, "主旋律");
    EXPECT_TRUE(song.Tracks[2].shuxing.empty());
    EXPECT_TRUE(song.Tracks[2].name.empty());
    EXPECT_EQ(song.Tracks[15].Chanel, 15);
    EXPECT_EQ(song.Tracks[17].Chanel, 1);
    EXPECT_EQ(song.Tracks[20].Chanel, 4);
}

TEST(SongLifecycle, HeaderWidgetsAndPropertyGridShowTheSong) {
    Song song = test::startUpSong();
    const SongHeaderView header = ShowSongHeader(song);
    EXPECT_EQ(header.titleBox, "无标题");
    EXPECT_EQ(header.keyButton, "1=C");
    EXPECT_EQ(header.tempoSlider, 120);
    EXPECT_EQ(header.tempoText, "每分钟120拍");
    EXPECT_EQ(header.timeSignature, "4/4");

    const auto rows = FillTrackGrid(song);
    EXPECT_EQ(rows[0].name, "和声部");
    EXPECT_EQ(rows[0].instrument, "1 钢琴(壮丽的)");
    EXPECT_EQ(rows[0].channel, "0");
    EXPECT_EQ(rows[0].volume, "音量=100");
    EXPECT_EQ(rows[0].kind, "和声");
    EXPECT_EQ(rows[1].name, "主旋律");
    EXPECT_EQ(rows[1].channel, "1");
    EXPECT_EQ(rows[1].kind, "主旋律");

    // A changed instrument number and volume show in the next FillTrackGrid call; number 7 shows
    // as the eighth instrument name.
    song.Tracks[3].yueqi_bianhao = 7;
    song.Tracks[3].Volume = 64;
    EXPECT_EQ(FillTrackGrid(song)[3].instrument, "8 古钢琴2 ");
    EXPECT_EQ(FillTrackGrid(song)[3].volume, "音量=64");
}

TEST(SongLifecycle, NewSongStartsEmptyWithTheChosenValues) {
    // Changes the song in every way that NewSong should undo before NewSong is called.
    Song song = test::startUpSong();
    appendRestMeasure(song);
    song.SongHeader.LastLineIndex = 4;
    song.SongHeader.Tempo = 90;
    song.SongHeader.Comment = "old";
    song.Tracks[5].shuxing = kKindMelody;
    song.Tracks[5].yueqi_bianhao = 40;
    setCell(song, 5, 3, 4, 1);
    song.CurrentFileName = "/tmp/old.MUS";

    RecordingUiHost ui;
    NewSong(song, NewSongChoice{.title = "我的歌", .JiePai = kTime34, .Diao = 0x22}, ui);

    EXPECT_EQ(song.SongHeader.Title, "我的歌");
    EXPECT_EQ(song.SongHeader.TimeSignature, kTime34);
    EXPECT_EQ(song.SongHeader.Diao, 0x22);
    // The chosen title, time and key are taken, while the tempo set to 90 goes back to 120.
    EXPECT_EQ(song.SongHeader.Tempo, 120);
    EXPECT_EQ(song.SongHeader.EndColumn, 1);
    EXPECT_TRUE(song.SongHeader.Comment.empty());
    EXPECT_EQ(song.SongHeader.LastLineIndex, 4);  // kept until the song is written
    EXPECT_TRUE(song.ScoreGrid.isEmpty(3, 5));
    EXPECT_TRUE(song.ScoreGrid.isEmpty(9, 0));
    EXPECT_EQ(song.ScoreGrid.note(0, 5), kCodeBar);
    EXPECT_TRUE(song.Tracks[5].shuxing.empty());
    EXPECT_EQ(song.Tracks[5].yueqi_bianhao, 0);
    EXPECT_EQ(song.CurrentFileName, "无标题.MUS");
    EXPECT_EQ(ui.caption, "Lumora---无标题.MUS");
    EXPECT_EQ(ui.redraws, 1);

    const SongHeaderView header = ShowSongHeader(song);
    EXPECT_EQ(header.keyButton, "1=bB");
    EXPECT_EQ(header.timeSignature, "3/4");
}

TEST(SongLifecycle, TablesAreBuiltOnceAndShared) {
    // tables() returns the same object on each call, so it is built once.
    const Tables& first = tables();
    EXPECT_EQ(&first, &tables());
    EXPECT_EQ(first.InstrumentNames[0], "1 钢琴(壮丽的)");
    EXPECT_EQ(first.InstrumentNames[7], "8 古钢琴2 ");
    // Index 127 holds the 128th and last named instrument, and indexes 8 and 14 share one name.
    EXPECT_EQ(first.InstrumentNames[127], "128 射击声");
    EXPECT_EQ(first.InstrumentNames[128], "");
    EXPECT_EQ(first.InstrumentNames[8], "9 钟琴");
    EXPECT_EQ(first.InstrumentNames[14], "15 钟琴");
}

}  // namespace
}  // namespace lumora
