#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "gui/view/QtCanvas.h"
#include "view/Renderer.h"
#include "view/ViewLayout.h"

class QScrollBar;

namespace lumora {
struct Song;
}

namespace lumora::gui {

class DrawingSurface;

// The score while a song plays: pages of 50 columns on the drawing surface with
// a cursor bar at the column playback has reached. The page after the one shown
// is drawn ahead into TP2, so turning a page is one picture copy.
//
// Everything runs on the GUI thread. Column-reached calls are acted on only
// between BeginPlayView and EndPlayView; outside that span WriteLine does
// nothing, so a call still queued when playback stops is harmless.
class PlaybackView {
  public:
    // CursorDrawnColumn when playback starts, and right after a page turn.
    static constexpr std::int16_t kNoBarYet = -1;
    static constexpr std::int16_t kNoBarOnPage = -10;

    // Where playback stands. With repeats and jumps a column is reached once
    // per pass: the place in the play order and the measure played there tell
    // a jump from going on; they are -1 for a song played straight through.
    struct PlayPlace {
        std::int16_t column = 0;
        std::int32_t orderPos = -1;
        std::int32_t measure = -1;      // index of the measure, in written order
        std::int16_t measureStart = 0;  // the column of its opening bar
    };

    struct Hooks {
        // TP1: the score as MPaintAll last drew it.
        std::function<const QImage&()> scorePicture;
        // The scroll values and reach of a paint, as MPaintAll takes them; the
        // page start replaces F.
        std::function<ViewPort()> viewPort;
        // PlayColumn, read under the song's lock (the tick writes it).
        std::function<std::int16_t()> playColumn;
        // PlayColumn with its place in the play order, read together; when
        // given, it is asked instead of playColumn.
        std::function<PlayPlace()> playPlace = {};
    };

    // The song and layout are read whenever a page is drawn; they must outlive
    // the view. hscroll is HSCROLL: its value is the first column on screen.
    PlaybackView(DrawingSurface& surface, QScrollBar& hscroll, const Song& song,
                 const ViewLayout& layout, Hooks hooks);

    // Shows TP1 (the page from HSCROLL's value) and draws the next page into TP2.
    void BeginPlayView();
    // Moves the cursor bar to PlayColumn, turning the page first when the bar
    // has gone past PageStart + pageTurnAfter(). When playback has jumped (a
    // repeat, an ending, D.C., D.S., To Coda) to a column off the page shown,
    // the page from the measure it jumped to is shown at once, backwards as
    // well as forwards. Does nothing outside playback.
    void WriteLine();
    // Shows the next page and draws the one after it into TP2.
    void TurnPage();
    // Shows TP1 again; HSCROLL keeps the last page until the next full paint.
    void EndPlayView();
    // The layout changed (a new zoom level): draws the page on screen again, with the bar
    // where it stood, and the page after it into TP2.
    void redrawPage();

    // Columns from one page to the next: 50 at 100 %, fewer when the view is enlarged, so
    // that a page covers the same part of the screen. The page turns once the bar has
    // stood further than pageTurnAfter() past the page start (45 at 100 %).
    std::int16_t pageColumns() const;
    std::int16_t pageTurnAfter() const;

    bool active() const { return active_; }
    // First column of the page on screen, copied from HSCROLL at every
    // WriteLine and page turn. The view owns this copy during playback.
    std::int16_t PageStart() const { return pageStart_; }
    std::int16_t CursorDrawnColumn() const { return cursorDrawnColumn_; }
    // TP2 and the first column of the page drawn in it (none before the first draw).
    const QImage& nextPagePicture() { return tp2_.image(); }
    std::optional<std::int16_t> nextPageStart() const { return tp2Start_; }

  private:
    // Where the page after the one starting at `start` begins: a page further on,
    // or 5 columns before the scroll bar's end when that comes first (which is
    // behind `start` when the user has scrolled close to the end).
    std::int16_t pageAfter(std::int16_t start) const;
    void drawNextPage(std::int16_t start);
    // Shows the page from `start` (as the scroll bar takes it) and draws the
    // one after it into TP2.
    void showPageFrom(std::int16_t start);
    // Whether playback has left the measure it was in for one that does not
    // follow it in written order.
    bool jumped(const PlayPlace& place) const;
    // Inverts the bar at column c of the page starting at pageStart.
    void invertBar(std::int16_t column, std::int16_t pageStart);
    // Bands over the rows of the verse sung at the place playback has reached,
    // found again whenever it reaches another place of the play order.
    void showSungVerse(const PlayPlace& place);
    std::int16_t scrollValue() const;

    DrawingSurface& surface_;
    QScrollBar& hscroll_;
    const Song& song_;
    const ViewLayout& layout_;
    Hooks hooks_;
    QtCanvas tp2_;
    bool active_ = false;
    std::int16_t pageStart_ = 0;
    std::int16_t cursorDrawnColumn_ = kNoBarYet;
    // Where the bar on screen stands: the page start it was drawn against (a
    // scroll by the user during playback moves PageStart, not the bar) and the
    // surface's picture it was drawn on (a full paint during playback drops it).
    std::int16_t barPageStart_ = 0;
    int barPicture_ = -1;
    std::optional<std::int16_t> tp2Start_;
    // Where the last call found playback; no measure before the first.
    PlayPlace lastPlace_;
    std::vector<int> sungVerse_;  // the lyrics lines of the verse sung now
};

}  // namespace lumora::gui
