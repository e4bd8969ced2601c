#pragma once

#include <QFont>
#include <QPainter>
#include <QRectF>

#include "gui/view/CanvasFont.h"
#include "view/Canvas.h"

namespace lumora {

// The score's drawing on a painter opened by someone else: a PDF page, a printer page or a
// page picture. Positions are the painter's logical coordinates, which the owner maps onto
// the device with the painter's transform; text stays text, so a PDF keeps it as text.
// Straight lines fill the pixels the view would fill; slanted ones (the pieces of an arc) are
// stroked from pixel centre to pixel centre, so that an arc prints smooth.
class PainterCanvas final : public Canvas {
  public:
    // page is the area clear() whitens.
    PainterCanvas(QPainter& painter, QRectF page);

    void clear() override;
    void setFontSize(double points) override;
    double fontSize() const override { return font_.points; }
    void text(int x, int y, std::string_view utf8) override;
    void line(int x1, int y1, int x2, int y2) override;
    void picture(SymbolPicture picture, int xTwips, int yTwips, int widthTwips,
                 int heightTwips) override;
    void tripletMark(int xTwips, int yTwips) override;
    // Raster devices only: a PDF or a printer has no inverting ink.
    void invertBox(int xTwips, int yTwips, int widthTwips, int heightTwips) override;

  private:
    QPainter& painter_;
    QRectF page_;
    CanvasFont font_;
};

}  // namespace lumora
