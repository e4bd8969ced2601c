#include "view/SheetPainter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "model/LineKinds.h"
#include "model/Song.h"
#include "view/Renderer.h"
#include "view/ScorePaint.h"
#include "view/ViewGeometry.h"

namespace lumora {

namespace {

// One row of a system seen as a view row 0 at the row's place on the page. Lines that leave
// the system's columns are dropped: they are the ends of arcs that begin or end in the
// system before or after.
class SystemRowCanvas final : public Canvas {
  public:
    SystemRowCanvas(Canvas& page, int x, int y, int width)
        : page_(page), x_(x), y_(y), width_(width) {}

    // A row never clears the page it is drawn on.
    void clear() override {}
    void setFontSize(double points) override { page_.setFontSize(points); }
    double fontSize() const override { return page_.fontSize(); }
    void text(int x, int y, std::string_view utf8) override { page_.text(x_ + x, y_ + y, utf8); }
    void line(int x1, int y1, int x2, int y2) override {
        if (std::min(x1, x2) >= 0 && std::max(x1, x2) <= width_) {
            page_.line(x_ + x1, y_ + y1, x_ + x2, y_ + y2);
        }
    }
    void picture(SymbolPicture picture, int xTwips, int yTwips, int widthTwips,
                 int heightTwips) override {
        page_.picture(picture, twipsX(xTwips), twipsY(yTwips), widthTwips, heightTwips);
    }
    void tripletMark(int xTwips, int yTwips) override {
        if (xTwips >= 0 && xTwips < width_ * kTwipsPerPixel) {
            page_.tripletMark(twipsX(xTwips), twipsY(yTwips));
        }
    }
    void invertBox(int xTwips, int yTwips, int widthTwips, int heightTwips) override {
        page_.invertBox(twipsX(xTwips), twipsY(yTwips), widthTwips, heightTwips);
    }

  private:
    int twipsX(int twips) const { return twips + x_ * kTwipsPerPixel; }
    int twipsY(int twips) const { return twips + y_ * kTwipsPerPixel; }

    Canvas& page_;
    int x_;
    int y_;
    int width_;
};

}  // namespace

void paintSheetPage(const Song& song, const ViewLayout& layout, const SheetLayout& sheet, int page,
                    Canvas& canvas) {
    canvas.clear();
    if (page < 0 || page >= static_cast<int>(sheet.pages.size())) {
        return;
    }
    const SheetPage& sheetPage = sheet.pages[static_cast<std::size_t>(page)];
    for (const SheetText& text : sheetPage.texts) {
        canvas.setFontSize(text.points);
        canvas.text(text.x, text.y, text.text);
    }

    // Rows are placed by the sheet; inside one, everything lies as in a view row.
    ViewLayout rowLayout = layout;
    rowLayout.TopMargin = 0;
    const std::function<void()> noEvents;
    for (const SheetSystem& system : sheetPage.systems) {
        const int columns = system.lastColumn - system.firstColumn + 1;
        const ViewPort view{static_cast<std::int16_t>(system.firstColumn), 0,
                            static_cast<std::int16_t>(columns - 1), 0};
        // A lyrics row shows one column fewer than the others: the lyric over the closing bar
        // line belongs to the next system, which opens with that bar. A cut system has no
        // such bar, so its last lyric is shown here.
        ViewPort lyricsView = view;
        if (system.cut) {
            ++lyricsView.LastViewColumn;
        }
        for (const SheetRow& row : system.rows) {
            SystemRowCanvas rowCanvas(canvas, sheet.left, row.y,
                                      roundPixel(columns * layout.ColumnWidth / 15.0));
            rowCanvas.setFontSize(kScoreFontPoints);
            const bool lyrics = lineRole(song.Tracks[static_cast<std::size_t>(row.line)].shuxing) ==
                                LineRole::Lyrics;
            paintLineRow({song, rowLayout, lyrics ? lyricsView : view, rowCanvas, noEvents, false},
                         0, row.line);
        }
    }
}

}  // namespace lumora
