#include "gui/view/PlaybackView.h"

#include <QRect>
#include <QScrollBar>
#include <algorithm>
#include <utility>

#include "gui/view/DrawingSurface.h"
#include "view/SungVerses.h"
#include "view/ViewGeometry.h"
#include "view/Zoom.h"

namespace lumora::gui {

namespace {

// The bar is 30 twips wide at 100 %: 2 pixels at the left edge of the column's cell.
constexpr int kBarWidthTwips = 30;

}  // namespace

PlaybackView::PlaybackView(DrawingSurface& surface, QScrollBar& hscroll, const Song& song,
                           const ViewLayout& layout, Hooks hooks)
    : surface_(surface),
      hscroll_(hscroll),
      song_(song),
      layout_(layout),
      hooks_(std::move(hooks)),
      tp2_(QSize(1, 1)) {}

std::int16_t PlaybackView::scrollValue() const {
    return static_cast<std::int16_t>(hscroll_.value());
}

std::int16_t PlaybackView::pageColumns() const {
    return PageColumns(layout_.Zoom);
}

std::int16_t PlaybackView::pageTurnAfter() const {
    return PageTurnAfter(layout_.Zoom);
}

std::int16_t PlaybackView::pageAfter(std::int16_t start) const {
    int next = start + pageColumns();
    if (hscroll_.maximum() < next) {
        next = hscroll_.maximum() - 5;
    }
    // Where the scroll bar would put it.
    return static_cast<std::int16_t>(std::clamp(next, hscroll_.minimum(), hscroll_.maximum()));
}

void PlaybackView::drawNextPage(std::int16_t start) {
    if (surface_.width() <= 0 || surface_.height() <= 0) {
        tp2Start_.reset();
        return;
    }
    const qreal ratio = surface_.devicePixelRatioF();
    if (tp2_.size() != surface_.size() || tp2_.devicePixelRatio() != ratio) {
        tp2_.resize(surface_.size(), ratio);
    }
    // No event yielding here: a queued column-reached or stop must not run in
    // the middle of a page turn.
    MPaintAll_TEMP(song_, layout_, hooks_.viewPort(), start, tp2_);
    tp2Start_ = start;
}

void PlaybackView::invertBar(std::int16_t column, std::int16_t pageStart) {
    const int xTwips = (column - pageStart) * layout_.ColumnWidth;
    const int left = roundPixel(static_cast<double>(xTwips) / kTwipsPerPixel);
    const int width =
        roundPixel(static_cast<double>(zoomTwips(kBarWidthTwips, layout_.Zoom)) / kTwipsPerPixel);
    surface_.invertBox(QRect(left, 0, width, surface_.height()));
}

void PlaybackView::BeginPlayView() {
    active_ = true;
    cursorDrawnColumn_ = kNoBarYet;
    lastPlace_ = PlayPlace{};
    sungVerse_.clear();
    pageStart_ = scrollValue();
    barPageStart_ = pageStart_;
    drawNextPage(pageAfter(pageStart_));
    surface_.showPicture(hooks_.scorePicture());
}

void PlaybackView::WriteLine() {
    if (!active_) {
        return;
    }
    pageStart_ = scrollValue();
    const PlayPlace place = hooks_.playPlace ? hooks_.playPlace() : PlayPlace{hooks_.playColumn()};
    if (jumped(place)) {
        const bool onPage =
            place.column >= pageStart_ && place.column - pageStart_ <= pageTurnAfter();
        if (!onPage) {
            // The measure jumped to opens the page, as after 快进.
            const bool fits = place.column - place.measureStart <= pageTurnAfter();
            showPageFrom(fits ? place.measureStart : place.column);
        }
    } else if (cursorDrawnColumn_ - pageStart_ > pageTurnAfter()) {
        // Tested against where the bar stands now, so the bar reaches
        // PageStart + 46 on the old page (at 100 %) and the next call turns it.
        TurnPage();
    }
    showSungVerse(place);
    lastPlace_ = place;
    if (cursorDrawnColumn_ != kNoBarOnPage && barPicture_ == surface_.pictureSerial()) {
        invertBar(cursorDrawnColumn_, barPageStart_);
    }
    // Without a play order the column is read after the turn, as it always was.
    cursorDrawnColumn_ = place.measure < 0 ? hooks_.playColumn() : place.column;
    barPageStart_ = pageStart_;
    invertBar(cursorDrawnColumn_, barPageStart_);
    barPicture_ = surface_.pictureSerial();
}

bool PlaybackView::jumped(const PlayPlace& place) const {
    if (place.measure < 0 || lastPlace_.measure < 0 || place.orderPos == lastPlace_.orderPos) {
        return false;
    }
    return place.measure != lastPlace_.measure + 1;
}

void PlaybackView::showSungVerse(const PlayPlace& place) {
    if (place.orderPos != lastPlace_.orderPos) {
        sungVerse_ = sungVerseLines(song_, place.orderPos);
    }
    // Rows 0 and 1 hold lines 0 and 1; lyrics lines scroll with V from row 2 on.
    const ViewPort view = hooks_.viewPort();
    const int rowPixels = layout_.LineHeight / kTwipsPerPixel;
    QList<QRect> bands;
    for (const int line : sungVerse_) {
        const int row = line - view.V;
        if (row >= 2 && row <= view.LastViewRow) {
            bands.append(QRect(0, row * rowPixels, surface_.width(), rowPixels));
        }
    }
    surface_.setVerseBands(bands);
}

void PlaybackView::TurnPage() {
    if (!active_) {
        return;
    }
    showPageFrom(pageAfter(pageStart_));
}

void PlaybackView::showPageFrom(std::int16_t start) {
    // The scroll bar's change handler copies the value into the main window's
    // PageStart and, during playback, draws nothing.
    hscroll_.setValue(start);
    const std::int16_t shown = scrollValue();
    // TP2 holds the page drawn ahead; it is drawn again only when the page
    // turned to is another one (the user scrolled, the song's end moved, the
    // surface was resized or moved to a screen of another pixel ratio).
    if (tp2Start_ != shown || tp2_.size() != surface_.size() ||
        tp2_.devicePixelRatio() != surface_.devicePixelRatioF()) {
        drawNextPage(shown);
    }
    surface_.showPicture(tp2_.image());
    cursorDrawnColumn_ = kNoBarOnPage;
    drawNextPage(pageAfter(shown));
    pageStart_ = shown;
}

void PlaybackView::redrawPage() {
    if (!active_) {
        return;
    }
    pageStart_ = scrollValue();
    drawNextPage(pageStart_);
    surface_.showPicture(tp2_.image());
    if (cursorDrawnColumn_ >= 0) {
        barPageStart_ = pageStart_;
        invertBar(cursorDrawnColumn_, barPageStart_);
        barPicture_ = surface_.pictureSerial();
    }
    drawNextPage(pageAfter(pageStart_));
}

void PlaybackView::EndPlayView() {
    // Also reached when no playback ran (a play stops the previous one first);
    // showing TP1 then changes nothing.
    surface_.showPicture(hooks_.scorePicture());
    surface_.setVerseBands({});
    active_ = false;
}

}  // namespace lumora::gui
