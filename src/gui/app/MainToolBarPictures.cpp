/*
 * Draws each main toolbar picture at run time on a transparent 16-pixel square with antialiasing
 * and a 1-pixel black pen. mainToolBarIcon picks the drawing by the button's key, and the helpers
 * draw shapes with whatever brush the painter holds at that moment. A key that matches none of the
 * branches yields a blank, transparent icon.
 */
#include "gui/app/MainToolBarPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace lumora::gui {

namespace {

constexpr int kSize = 16;

// A page with a folded corner: the outline cuts the top right from (10,1) to (13,4), and the two
// lines draw the fold.
void drawPage(QPainter& p) {
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF(
        {QPointF(3, 1), QPointF(10, 1), QPointF(13, 4), QPointF(13, 15), QPointF(3, 15)}));
    p.drawLine(QPointF(10, 1), QPointF(10, 4));
    p.drawLine(QPointF(10, 4), QPointF(13, 4));
}

void drawFolder(QPainter& p) {
    p.setBrush(QColor(230, 190, 80));
    p.drawPolygon(QPolygonF({QPointF(1, 4), QPointF(6, 4), QPointF(7, 6), QPointF(14, 6),
                             QPointF(14, 14), QPointF(1, 14)}));
}

void drawDisk(QPainter& p) {
    p.setBrush(QColor(60, 90, 160));
    // Half-pixel coordinates put the 1-pixel pen on pixel centres, so rectangle edges stay sharp
    // under antialiasing.
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.drawRect(QRectF(3.5, 9.5, 9, 5));
}

// No brush is set here, so with the painter's default brush the rings are outlines only.
void drawScissors(QPainter& p) {
    p.drawLine(QPointF(4, 1), QPointF(11, 11));
    p.drawLine(QPointF(12, 1), QPointF(5, 11));
    p.drawEllipse(QPointF(4, 13), 2.5, 2.5);
    p.drawEllipse(QPointF(12, 13), 2.5, 2.5);
}

void drawCopy(QPainter& p) {
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 1.5, 8, 10));
    p.drawRect(QRectF(6.5, 4.5, 8, 10));
}

void drawPaste(QPainter& p) {
    p.setBrush(QColor(200, 160, 100));
    p.drawRect(QRectF(2.5, 2.5, 11, 12));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 1.5, 5, 3));
    p.drawRect(QRectF(5.5, 6.5, 7, 7));
}

// A right-pointing triangle from x = left to its tip at x = right, spanning y 2 to 14. 快进 draws
// two of them, 1 to 8 and 8 to 15.
void drawTriangle(QPainter& p, double left, double right) {
    p.drawPolygon(QPolygonF({QPointF(left, 2), QPointF(right, 8), QPointF(left, 14)}));
}

}  // namespace

QIcon mainToolBarIcon(const QString& key) {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    // ASCII keys compare against Latin-1 strings, while the Chinese keys use string literals.
    if (key == QLatin1String("New")) {
        drawPage(p);
    } else if (key == QLatin1String("Open")) {
        drawFolder(p);
    } else if (key == QLatin1String("Save")) {
        drawDisk(p);
    } else if (key == QLatin1String("Cut")) {
        drawScissors(p);
    } else if (key == QLatin1String("Copy")) {
        drawCopy(p);
    } else if (key == QStringLiteral("粘贴")) {
        drawPaste(p);
    } else if (key == QStringLiteral("演奏")) {
        p.setBrush(QColor(30, 140, 50));
        drawTriangle(p, 3, 14);
    } else if (key == QStringLiteral("快进")) {
        p.setBrush(QColor(30, 140, 50));
        drawTriangle(p, 1, 8);
        drawTriangle(p, 8, 15);
    } else if (key == QStringLiteral("停止")) {
        p.setBrush(QColor(180, 40, 40));
        p.drawRect(QRectF(3.5, 3.5, 9, 9));
    } else if (key == QStringLiteral("暂停")) {
        p.setBrush(QColor(40, 60, 160));
        p.drawRect(QRectF(3.5, 2.5, 3, 11));
        p.drawRect(QRectF(9.5, 2.5, 3, 11));
    }
    // The painter is still active on the pixmap when the icon is made from it.
    return QIcon(pixmap);
}

}  // namespace lumora::gui
