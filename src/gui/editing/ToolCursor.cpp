/*
 * Paints the pointer picture for the current tool. The picture's side is kToolCursorSize scaled by
 * zoom and by the device pixel ratio, and the painter is scaled so all drawing uses 32-unit
 * coordinates. Tools 1 to 8 draw a digit with underlines and octave dots; some other tools draw
 * their symbol picture tinted red; any other tool leaves the picture transparent. toolCursor wraps
 * the picture in a QCursor and falls back to the arrow when there is no tool.
 */
#include "gui/editing/ToolCursor.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

#include "gui/view/ScoreFont.h"
#include "gui/view/SymbolPictures.h"
#include "view/Zoom.h"

namespace lumora::gui {

namespace {

constexpr int kStep = 3;  // pixels between underlines and between dots
constexpr double kDigitPoints = 13.5;
const QColor kInk(Qt::red);

void drawDigit(QPainter& p, const EditState& state) {
    QFont font = scoreFont(kDigitPoints);
    font.setBold(true);
    p.setFont(font);
    const QFontMetrics metrics(font);
    // Tool 1 draws 0, the rest, and tool 8 draws 7.
    const QString digit = QString::number(state.ToolState - 1);
    const int width = metrics.horizontalAdvance(digit);
    // Centres the digit horizontally in the 32-unit square.
    const int left = (kToolCursorSize - width) / 2;
    const int dots = std::abs(state.OctaveShift);
    // Dots below push the digit up; otherwise it sits lower with its dots above.
    const int top =
        state.OctaveShift < 0 ? 0 : kToolCursorSize - metrics.height() - kStep * state.TimeCode - 2;
    p.setPen(kInk);
    p.drawText(left, top + metrics.ascent(), digit);
    // Underlines start just under the text line, one unit high and kStep apart.
    int y = top + metrics.height();
    for (int i = 0; i < state.TimeCode; ++i, y += kStep) {
        p.fillRect(left, y, width, 1, kInk);
    }
    // Dots are a fifth of the digit's width, starting two fifths in, and at least one unit wide.
    const int dotLeft = left + width * 2 / 5;
    const int dotWidth = std::max(1, width / 5);
    if (state.OctaveShift < 0) {
        // Dots below continue downward from where the underlines ended.
        for (int i = 0; i < dots; ++i, y += kStep) {
            p.fillRect(dotLeft, y, dotWidth, 2, kInk);
        }
    } else {
        for (int i = 1; i <= dots; ++i) {
            // Dots above rise from the digit's top: the first at top - 1, each next one kStep
            // higher.
            p.fillRect(dotLeft, top - kStep * i + 2, dotWidth, 2, kInk);
        }
    }
}

int picturesNumber(const EditState& state) {
    // Tools 9 to 18 use pictures 10 to 19, the eraser 22 and the tie 21; 0 means nothing is drawn.
    if (state.ToolState >= 9 && state.ToolState <= 18) {
        return state.ToolState + 1;
    }
    if (state.ToolState == kToolEraser) {
        return 22;
    }
    return state.ToolState == kToolTie ? 21 : 0;
}

}  // namespace

QImage toolCursorPicture(const EditState& state, int zoomPercent, qreal devicePixelRatio) {
    if (state.ToolState == kToolNone) {
        return {};
    }
    // Drawn in the pixels of the 100 % picture, scaled as a whole.
    const int side = zoomPixels(kToolCursorSize, zoomPercent);
    const QSize size = QSize(side, side) * devicePixelRatio;
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Scaled so everything below is drawn in the coordinates of the 32-pixel picture.
    p.scale(static_cast<qreal>(size.width()) / kToolCursorSize,
            static_cast<qreal>(size.height()) / kToolCursorSize);
    if (state.ToolState >= 1 && state.ToolState <= 8) {
        drawDigit(p, state);
    } else if (const int number = picturesNumber(state); number != 0) {
        // The symbol in red: its shape as a mask over the ink.
        QImage symbol = symbolPicture(number).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&symbol);
        // SourceIn keeps the symbol's alpha and replaces its colour with the red ink.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(symbol.rect(), kInk);
        tint.end();
        p.drawImage(QRect(0, 0, kToolCursorSize, kToolCursorSize), symbol);
    }
    p.end();
    // Lets Qt treat the larger image as a picture of the logical size.
    picture.setDevicePixelRatio(devicePixelRatio);
    return picture;
}

QCursor toolCursor(const EditState& state, int zoomPercent, qreal devicePixelRatio) {
    const QImage picture = toolCursorPicture(state, zoomPercent, devicePixelRatio);
    if (picture.isNull()) {
        // No tool gives a null picture and so the ordinary arrow.
        return QCursor(Qt::ArrowCursor);
    }
    // Without a hot spot given, Qt puts it in the middle, whatever the pixel ratio.
    return QCursor(QPixmap::fromImage(picture));
}

}  // namespace lumora::gui
