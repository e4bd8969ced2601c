/*
 * The drawing surface keeps its own copy of the last composed picture and repaints from it, laying
 * verse bands, the selection band and the cursor frame over it at paint time so they never alter
 * the copy. Only invertBox changes the kept copy, by XOR, so calling it twice on one box restores
 * it; showPicture replaces the copy and bumps a serial that drawers compare to learn whether their
 * inversions are still there. Each setter repaints only the old and the new area, and does nothing
 * when the value is unchanged.
 */
#include "gui/view/DrawingSurface.h"

#include <QPainter>

namespace lumora::gui {

DrawingSurface::DrawingSurface(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("EDITWINDOW"));
    // paintEvent fills every pixel itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void DrawingSurface::showPicture(const QImage& picture) {
    // A deep copy, so later inversions never reach the caller's image.
    kept_ = picture.copy();
    ++pictureSerial_;
    update();
}

void DrawingSurface::invertBox(const QRect& box) {
    // The box is in logical pixels; the picture may hold several device pixels to each.
    const qreal ratio = kept_.devicePixelRatio();
    // Uses exclusive right and bottom edges: with ratio 2, the box (3,4)-(5,6) becomes
    // (6,8)-(11,13), so each logical pixel covers two device pixels each way.
    const QRect device(
        QPoint(qRound(box.left() * ratio), qRound(box.top() * ratio)),
        QPoint(qRound((box.right() + 1) * ratio) - 1, qRound((box.bottom() + 1) * ratio) - 1));
    // Clipped to the picture; a box wholly outside changes nothing.
    const QRect inside = device.intersected(kept_.rect());
    if (inside.isEmpty()) {
        return;
    }
    // Inverting the colour bits in place keeps the alpha channel and makes the
    // inversion its own undo.
    if (kept_.format() != QImage::Format_RGB32) {
        kept_.convertTo(QImage::Format_RGB32);
    }
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(kept_.scanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // Flips red, green and blue and leaves the top byte alone.
            row[x] ^= 0x00FFFFFFu;
        }
    }
    update(box);
}

void DrawingSurface::setCursorFrame(std::optional<QRect> frame) {
    if (frame == frame_) {
        return;
    }
    if (frame_) {
        // Widened by a pixel each side so the outline is fully repainted when it moves or goes.
        update(frame_->adjusted(-1, -1, 1, 1));
    }
    frame_ = frame;
    if (frame_) {
        update(frame_->adjusted(-1, -1, 1, 1));
    }
}

void DrawingSurface::setSelectionBand(std::optional<QRect> band) {
    if (band == band_) {
        return;
    }
    if (band_) {
        update(*band_);
    }
    band_ = band;
    if (band_) {
        update(*band_);
    }
}

void DrawingSurface::setVerseBands(const QList<QRect>& bands) {
    if (bands == verseBands_) {
        return;
    }
    for (const QRect& band : verseBands_) {
        update(band);
    }
    verseBands_ = bands;
    for (const QRect& band : verseBands_) {
        update(band);
    }
}

void DrawingSurface::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The white fill covers whatever the picture does not, since the surface is marked opaque.
    painter.fillRect(rect(), Qt::white);
    if (!kept_.isNull()) {
        painter.drawImage(QPoint(0, 0), kept_);
    }
    // Translucent, so the words under it stay black on a pale yellow.
    for (const QRect& band : verseBands_) {
        // Painted in order bands, selection, frame, so the cursor frame lies on top.
        painter.fillRect(band, QColor(255, 190, 0, 64));
    }
    if (band_) {
        painter.fillRect(*band_, QColor(0, 120, 215, 56));
    }
    if (frame_) {
        painter.setPen(QPen(QColor(0, 120, 215), 1));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel outline of drawRect spans one pixel more than the rectangle, so it is shrunk
        // by one to stay inside the frame.
        painter.drawRect(frame_->adjusted(0, 0, -1, -1));
    }
    QWidget::paintEvent(event);
}

}  // namespace lumora::gui
