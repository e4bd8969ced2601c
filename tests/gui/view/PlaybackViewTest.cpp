// The playback view on a long song: what the surface shows, where the cursor
// bar stands and which page waits in TP2 after each column-reached call.
#include <QScrollBar>
#include <QtTest>
#include <cstdint>
#include <functional>
#include <memory>

#include "editing/EditContext.h"
#include "editing/LineProperties.h"
#include "editing/LyricsFlowCommand.h"
#include "editing/MarkCommands.h"
#include "editing/NoteWriter.h"
#include "gui/view/DrawingSurface.h"
#include "gui/view/PlaybackView.h"
#include "gui/view/QtCanvas.h"
#include "model/Song.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"
#include "playback/PlaybackState.h"
#include "score/SongReading.h"
#include "view/Renderer.h"
#include "view/ViewGeometry.h"
#include "view/Zoom.h"

using lumora::gui::DrawingSurface;
using lumora::gui::PlaybackView;

namespace {

// Wide enough for a bar 50 columns into the page (12 pixels a column).
const QSize kSurfaceSize(640, 300);
constexpr int kColumnPixels = 12;
constexpr int kMelody = 1;

// A song of 40 measures; the melody carries a digit per page, so no two pages
// look alike.
lumora::Song longSong() {
    lumora::Song song;
    lumora::RecordingUiHost ui;
    lumora::InitSong(song, ui);
    lumora::PlaybackState playback;
    lumora::EditContext ctx{song, playback, ui};
    for (int m = 0; m < 40; ++m) {
        lumora::extendScore(ctx);
    }
    for (int col = 1; col < song.SongHeader.EndColumn; col += 10) {
        song.ScoreGrid.note(col, kMelody) = static_cast<std::uint8_t>(2 + (col / 50) % 7);
    }
    return song;
}

// Four measures with a note each, the first two repeated, and the words of
// verse 1 on line 2 and of verse 2 on line 3 (when `verses`).
lumora::Song repeatedSong(bool verses) {
    lumora::Song song;
    lumora::RecordingUiHost ui;
    lumora::InitSong(song, ui);
    lumora::PlaybackState playback;
    lumora::EditContext ctx{song, playback, ui};
    while (lumora::readSong(song).measures.size() < 4) {
        lumora::extendScore(ctx);
    }
    for (const lumora::MeasureReading& m : lumora::readSong(song).measures) {
        song.ScoreGrid.note(m.openBar + 1, kMelody) = 6;
    }
    lumora::toggleMark(ctx, 1, 1, lumora::MarkEntry::RepeatEnd);
    if (verses) {
        lumora::setLineKind(ctx, 2, "歌词");
        lumora::setLineKind(ctx, 3, "歌词");
        lumora::flowLyrics(ctx, 2, 0, U"春夏秋冬");
        lumora::flowLyrics(ctx, 3, 0, U"一二三四");
    }
    return song;
}

lumora::ViewPort viewPort() {
    const lumora::ViewLayout layout;
    lumora::ViewPort view;
    view.LastViewColumn =
        lumora::LastViewColumn(kSurfaceSize.width() * lumora::kTwipsPerPixel, layout.ColumnWidth);
    view.LastViewRow =
        lumora::LastViewRow(kSurfaceSize.height() * lumora::kTwipsPerPixel, layout.LineHeight);
    return view;
}

QImage pageFrom(const lumora::Song& song, int begin) {
    lumora::QtCanvas canvas(kSurfaceSize);
    lumora::MPaintAll_TEMP(song, lumora::ViewLayout{}, viewPort(), static_cast<std::int16_t>(begin),
                           canvas);
    return canvas.image().copy();
}

// The picture with a bar inverted over pixels left..left + width - 1, clipped to it.
QImage withBarAt(QImage picture, int left, int width) {
    picture = picture.convertToFormat(QImage::Format_RGB32);
    for (int x = left; x < left + width; ++x) {
        if (x < 0 || x >= picture.width()) {
            continue;
        }
        for (int y = 0; y < picture.height(); ++y) {
            picture.setPixel(x, y, picture.pixel(x, y) ^ 0x00FFFFFFu);
        }
    }
    return picture;
}

// The picture with the cursor bar at a column of the screen, clipped to it.
QImage withBar(const QImage& picture, int screenColumn) {
    return withBarAt(picture, screenColumn * kColumnPixels, 2);
}

// The main window's share: the surface, HSCROLL, TP1 painted from HSCROLL's
// value and PlayColumn; the playback tick is played by setting playColumn.
struct Stage {
    // structured: playback follows a play order, and passTo plays its places.
    Stage(const lumora::Song& s, int scrollMax, bool structured = false)
        : song(s),
          view(surface, hscroll, song, layout,
               {[this]() -> const QImage& { return tp1.image(); }, [] { return viewPort(); },
                [this] { return playColumn; },
                structured ? std::function<PlaybackView::PlayPlace()>([this] { return place; })
                           : nullptr}) {
        surface.resize(kSurfaceSize);
        hscroll.setRange(0, scrollMax);
        paintAll();
    }

    // MPaintAll as the main window does it.
    void paintAll() {
        lumora::ViewPort view = viewPort();
        view.F = static_cast<std::int16_t>(hscroll.value());
        lumora::MPaintAll(song, layout, view, tp1);
        surface.showPicture(tp1.image());
    }

    void reach(int column) {
        playColumn = static_cast<std::int16_t>(column);
        view.WriteLine();
    }

    // The place in the play order: the column in the measure (index) that
    // opens at measureStart.
    void passTo(int column, int orderPos, int measure, int measureStart) {
        place = {static_cast<std::int16_t>(column), orderPos, measure,
                 static_cast<std::int16_t>(measureStart)};
        playColumn = place.column;
        view.WriteLine();
    }

    QImage shown() const { return surface.keptPicture().convertToFormat(QImage::Format_RGB32); }

    const lumora::Song& song;
    lumora::ViewLayout layout;
    DrawingSurface surface;
    QScrollBar hscroll{Qt::Horizontal};
    lumora::QtCanvas tp1{kSurfaceSize};
    std::int16_t playColumn = 0;
    PlaybackView::PlayPlace place;
    PlaybackView view;
};

}  // namespace

class PlaybackViewTest : public QObject {
    Q_OBJECT

  private:
    lumora::Song song = longSong();

  private slots:
    void initTestCase() {
        QVERIFY(song.SongHeader.EndColumn > 300);
        // The pages the tests tell apart really differ.
        QVERIFY(pageFrom(song, 50) != pageFrom(song, 100));
        QVERIFY(pageFrom(song, 75) != pageFrom(song, 50));
    }

    void playStartShowsFirstPageWithSecondDrawnAhead() {
        Stage stage(song, song.SongHeader.EndColumn);
        stage.hscroll.setValue(0);
        stage.view.BeginPlayView();

        QVERIFY(stage.view.active());
        QCOMPARE(stage.view.CursorDrawnColumn(), PlaybackView::kNoBarYet);
        QCOMPARE(stage.shown(), stage.tp1.image());
        QCOMPARE(stage.view.nextPageStart(), std::optional<std::int16_t>(50));
        QCOMPARE(stage.view.nextPagePicture(), pageFrom(song, 50));

        stage.reach(0);
        QCOMPARE(stage.shown(), withBar(stage.tp1.image(), 0));
    }

    void cursorAndPages_data() {
        QTest::addColumn<int>("scrollMax");
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<int>("userScrollBeforeLast");  // -1: none
        QTest::addColumn<int>("shownPage");
        QTest::addColumn<int>("barOnScreen");
        QTest::addColumn<int>("nextPage");

        const int end = song.SongHeader.EndColumn;
        QTest::newRow("bar follows the column")
            << end << QList<int>{0, 3, 10} << -1 << 0 << 10 << 50;
        QTest::newRow("same column twice keeps one bar")
            << end << QList<int>{5, 5} << -1 << 0 << 5 << 50;
        QTest::newRow("bar reaches +46 on the old page")
            << end << QList<int>{45, 46} << -1 << 0 << 46 << 50;
        QTest::newRow("next call turns, bar drawn at once")
            << end << QList<int>{40, 46, 52} << -1 << 50 << 2 << 100;
        QTest::newRow("turn erases nothing") << end << QList<int>{46, 46} << -1 << 50 << -4 << 100;
        QTest::newRow("short step near the end")
            << 80 << QList<int>{46, 47, 96, 97} << -1 << 75 << 22 << 75;
        QTest::newRow("negative step after a scroll near the end")
            << 80 << QList<int>{124, 125} << 78 << 75 << 50 << 75;
        QTest::newRow("user scroll moves PageStart, old bar is erased where it is")
            << end << QList<int>{10, 12} << 5 << 0 << 7 << 50;
    }

    void cursorAndPages() {
        QFETCH(int, scrollMax);
        QFETCH(QList<int>, columns);
        QFETCH(int, userScrollBeforeLast);
        QFETCH(int, shownPage);
        QFETCH(int, barOnScreen);
        QFETCH(int, nextPage);

        Stage stage(song, scrollMax);
        stage.view.BeginPlayView();
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (i + 1 == columns.size() && userScrollBeforeLast >= 0) {
                stage.hscroll.setValue(userScrollBeforeLast);
            }
            stage.reach(columns[i]);
        }

        const QImage page = shownPage == 0 ? stage.tp1.image() : pageFrom(song, shownPage);
        QCOMPARE(stage.hscroll.value(),
                 shownPage == 0 ? std::max(userScrollBeforeLast, 0) : shownPage);
        QCOMPARE(stage.view.PageStart(), stage.hscroll.value());
        QCOMPARE(stage.shown(), withBar(page, barOnScreen));
        QCOMPARE(stage.view.nextPageStart(), std::optional<std::int16_t>(nextPage));
        QCOMPARE(stage.view.nextPagePicture(), pageFrom(song, nextPage));
    }

    // The first call after a resume draws the bar off the page; every call
    // after it turns one page until the page holds the bar.
    void resumeFarIntoTheSongTurnsOnePagePerCall() {
        Stage stage(song, song.SongHeader.EndColumn);
        stage.view.BeginPlayView();

        stage.reach(230);
        QCOMPARE(stage.hscroll.value(), 0);
        QCOMPARE(stage.shown(), stage.tp1.image());

        const QList<int> pages{50, 100, 150, 200, 200};
        for (qsizetype i = 0; i < pages.size(); ++i) {
            stage.reach(231 + static_cast<int>(i));
            QCOMPARE(stage.hscroll.value(), pages[i]);
        }
        QCOMPARE(stage.shown(), withBar(pageFrom(song, 200), 235 - 200));
        QCOMPARE(stage.view.nextPageStart(), std::optional<std::int16_t>(250));
    }

    // With a play order the view follows every jump: to a column on the page
    // shown the bar just moves (also back, from past the turn point); to one
    // off it the page from the measure jumped to is shown at once, backwards
    // or forwards. Measures here are 10 columns wide: measure k opens at 10k.
    void jumpsOfThePlayOrder_data() {
        QTest::addColumn<QList<int>>("columns");  // -k: a jump to the opening of measure k
        QTest::addColumn<int>("shownPage");
        QTest::addColumn<bool>("pageDrawnAhead");  // not TP1: a page turned or jumped to
        QTest::addColumn<int>("barOnScreen");
        QTest::addColumn<int>("nextPage");

        QTest::newRow("back on the page, from past the turn point")
            << QList<int>{40, 47, -1, 11} << 0 << false << 11 << 50;
        QTest::newRow("back over pages")
            << QList<int>{40, 46, 52, 60, 70, 80, 90, 96, 100, 110, -2} << 20 << true << 0 << 70;
        QTest::newRow("back to the song's start")
            << QList<int>{46, 52, 61, -0} << 0 << true << 0 << 50;
        QTest::newRow("forward past the page")
            << QList<int>{12, 20, 30, -23} << 230 << true << 0 << 280;
        QTest::newRow("forward onto the page") << QList<int>{12, -4} << 0 << false << 40 << 50;
        QTest::newRow("going on after a jump back turns as before")
            << QList<int>{46, 52, -2, 30, 40, 50, 60, 66, 70} << 70 << true << 0 << 120;
    }

    void jumpsOfThePlayOrder() {
        QFETCH(QList<int>, columns);
        QFETCH(int, shownPage);
        QFETCH(bool, pageDrawnAhead);
        QFETCH(int, barOnScreen);
        QFETCH(int, nextPage);

        Stage stage(song, song.SongHeader.EndColumn, true);
        stage.view.BeginPlayView();
        int pos = 0;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const bool jump = columns[i] < 0 || (i > 0 && columns[i] == 0);
            const int column = jump ? -columns[i] * 10 : columns[i];
            const int measure = column / 10;
            if (jump || measure != stage.place.measure) {
                ++pos;
            }
            stage.passTo(column, pos, measure, measure * 10);
        }

        const QImage page = pageDrawnAhead ? pageFrom(song, shownPage) : stage.tp1.image();
        QCOMPARE(stage.hscroll.value(), shownPage);
        QCOMPARE(stage.view.PageStart(), shownPage);
        QCOMPARE(stage.shown(), withBar(page, barOnScreen));
        QCOMPARE(stage.view.nextPageStart(), std::optional<std::int16_t>(nextPage));
        QCOMPARE(stage.view.nextPagePicture(), pageFrom(song, nextPage));
    }

    // Verse N is banded while pass N of the repeat plays: line 2 on the first
    // pass, line 3 on the second, none after the repeat or when playback ends;
    // a song with the repeat but no verses shows its pictures bare.
    void theVerseOfThePassIsBanded() {
        const lumora::Song withVerses = repeatedSong(true);
        const lumora::Song bare = repeatedSong(false);
        const int row = lumora::ViewLayout{}.LineHeight / lumora::kTwipsPerPixel;
        const QRect line2(0, 2 * row, kSurfaceSize.width(), row);
        const QRect line3(0, 3 * row, kSurfaceSize.width(), row);
        const std::vector<int> order{0, 1, 0, 1, 2, 3};
        for (const lumora::Song* song : {&withVerses, &bare}) {
            Stage stage(*song, song->SongHeader.EndColumn, true);
            const std::vector<lumora::MeasureReading> measures = lumora::readSong(*song).measures;
            const QList<QList<QRect>> expected =
                song == &bare ? QList<QList<QRect>>(6)
                              : QList<QList<QRect>>{{line2}, {line2}, {line3}, {line3}, {}, {}};
            stage.view.BeginPlayView();
            for (std::size_t pos = 0; pos < order.size(); ++pos) {
                const lumora::MeasureReading& m = measures[static_cast<std::size_t>(order[pos])];
                stage.passTo(m.openBar + 1, static_cast<int>(pos), m.index, m.openBar);
                QCOMPARE(stage.surface.verseBands(), expected[static_cast<qsizetype>(pos)]);
                // The band tints the white under it and leaves the kept picture alone.
                const QImage onScreen = stage.surface.grab().toImage();
                const QPoint inBand(kSurfaceSize.width() - 5, line3.center().y());
                QCOMPARE(stage.shown().pixelColor(inBand), QColor(Qt::white));
                QCOMPARE(onScreen.pixelColor(inBand) != QColor(Qt::white),
                         expected[static_cast<qsizetype>(pos)].contains(line3));
                if (song == &bare) {
                    QCOMPARE(onScreen.convertToFormat(QImage::Format_RGB32), stage.shown());
                }
            }
            stage.passTo(measures[1].openBar + 1, 1, 1, measures[1].openBar);
            stage.view.EndPlayView();
            QVERIFY(stage.surface.verseBands().isEmpty());
        }
    }

    // A resume into a pass far into the song is no jump: the pages catch up
    // one per call, as without a play order.
    void resumeInAPlayOrderTurnsOnePagePerCall() {
        Stage stage(song, song.SongHeader.EndColumn, true);
        stage.view.BeginPlayView();
        stage.passTo(230, 9, 23, 230);
        QCOMPARE(stage.hscroll.value(), 0);
        stage.passTo(231, 9, 23, 230);
        QCOMPARE(stage.hscroll.value(), 50);
    }

    // After a stop the surface shows TP1 while HSCROLL stays on the last page,
    // and column-reached calls still queued change nothing.
    void stopShowsTp1AndLaterCallsDoNothing() {
        Stage stage(song, song.SongHeader.EndColumn);
        stage.view.BeginPlayView();
        for (const int column : {20, 46, 60, 96}) {
            stage.reach(column);
        }
        QCOMPARE(stage.hscroll.value(), 50);

        stage.view.EndPlayView();
        QVERIFY(!stage.view.active());
        QCOMPARE(stage.shown(), stage.tp1.image());
        QCOMPARE(stage.hscroll.value(), 50);

        // 96 is past the turn point of page 50: an active view would turn.
        const int serial = stage.surface.pictureSerial();
        stage.reach(97);
        stage.view.TurnPage();
        QCOMPARE(stage.hscroll.value(), 50);
        QCOMPARE(stage.surface.pictureSerial(), serial);
        QCOMPARE(stage.shown(), stage.tp1.image());
    }

    void callsBeforePlaybackDoNothing() {
        Stage stage(song, song.SongHeader.EndColumn);
        const int serial = stage.surface.pictureSerial();
        stage.reach(12);
        QVERIFY(!stage.view.active());
        QCOMPARE(stage.surface.pictureSerial(), serial);
        QCOMPARE(stage.shown(), stage.tp1.image());

        // A play stops the previous one first, when there is none.
        stage.view.EndPlayView();
        QVERIFY(!stage.view.active());
        QCOMPARE(stage.shown(), stage.tp1.image());
    }

    // A full paint during playback (the vertical scroll bar) replaces the
    // picture the bar was drawn on; the next call must not erase it there.
    void fullPaintDuringPlaybackLeavesNoGhostBar() {
        Stage stage(song, song.SongHeader.EndColumn);
        stage.view.BeginPlayView();
        stage.reach(10);
        stage.paintAll();
        stage.reach(12);
        QCOMPARE(stage.shown(), withBar(stage.tp1.image(), 12));
    }

    // A second play starts over: the bar of the first is not erased on the
    // fresh first page.
    void playAgainStartsFromAFreshPage() {
        Stage stage(song, song.SongHeader.EndColumn);
        stage.view.BeginPlayView();
        stage.reach(30);
        stage.view.EndPlayView();
        stage.view.BeginPlayView();
        QCOMPARE(stage.view.CursorDrawnColumn(), PlaybackView::kNoBarYet);
        stage.reach(4);
        QCOMPARE(stage.shown(), withBar(stage.tp1.image(), 4));
    }

    // At 200 % a column is 24 pixels and the bar 4; a page is 25 columns and turns once
    // the bar has stood 23 columns past its start, where it still stands on the screen.
    void barAndPagesFollowTheZoomLevel() {
        Stage stage(song, song.SongHeader.EndColumn);
        stage.layout = lumora::zoomedLayout({}, 200);
        stage.paintAll();
        stage.view.BeginPlayView();
        QCOMPARE(stage.view.nextPageStart(), std::optional<std::int16_t>(25));

        stage.reach(10);
        QCOMPARE(stage.shown(), withBarAt(stage.tp1.image(), 240, 4));
        stage.reach(23);
        QCOMPARE(stage.hscroll.value(), 0);
        QCOMPARE(stage.shown(), withBarAt(stage.tp1.image(), 23 * 24, 4));
        stage.reach(26);
        QCOMPARE(stage.hscroll.value(), 25);
        QCOMPARE(stage.view.nextPageStart(), std::optional<std::int16_t>(50));
        lumora::QtCanvas page(kSurfaceSize);
        lumora::MPaintAll_TEMP(song, stage.layout, viewPort(), 25, page);
        QCOMPARE(stage.shown(), withBarAt(page.image(), 24, 4));

        // Back to 100 % mid-song: the page on screen is drawn again with the bar where it
        // stood, and pages are 50 columns again.
        stage.layout = lumora::ViewLayout{};
        stage.view.redrawPage();
        QCOMPARE(stage.shown(), withBar(pageFrom(song, 25), 1));
        QCOMPARE(stage.view.nextPageStart(), std::optional<std::int16_t>(75));
    }

    // On a screen of two device pixels to a pixel the bar covers both device pixels of
    // each of its own.
    void invertBoxAtTwiceThePixelRatio() {
        DrawingSurface surface;
        surface.resize(20, 10);
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.setDevicePixelRatio(2.0);
        picture.fill(Qt::white);
        surface.showPicture(picture);
        QCOMPARE(surface.keptSize(), QSize(20, 10));
        surface.invertBox(QRect(3, 0, 2, 10));
        const QImage inverted = surface.keptPicture();
        for (int x = 0; x < 40; ++x) {
            const QRgb expected = x >= 6 && x < 10 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            QCOMPARE(inverted.pixel(x, 0), expected);
            QCOMPARE(inverted.pixel(x, 19), expected);
        }
    }

    void invertBoxIsItsOwnUndoAndClipped() {
        DrawingSurface surface;
        surface.resize(40, 20);
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(QColor(10, 200, 30));
        surface.showPicture(picture);

        surface.invertBox(QRect(38, -5, 6, 40));
        const QImage inverted = surface.keptPicture();
        QCOMPARE(inverted.pixel(38, 0), qRgb(245, 55, 225));
        QCOMPARE(inverted.pixel(39, 19), qRgb(245, 55, 225));
        QCOMPARE(inverted.pixel(37, 10), qRgb(10, 200, 30));

        surface.invertBox(QRect(38, -5, 6, 40));
        QCOMPARE(surface.keptPicture(), picture);

        surface.invertBox(QRect(-10, 0, 5, 20));  // wholly outside
        QCOMPARE(surface.keptPicture(), picture);
    }
};

QTEST_MAIN(PlaybackViewTest)
#include "PlaybackViewTest.moc"
