#include "gui/view/DrawingSurface.h"

#include <QPainter>

namespace lumora::gui {

DrawingSurface::DrawingSurface(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("EDITWINDOW"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void DrawingSurface::showPicture(const QImage& picture) {
    kept_ = picture.copy();
    update();
}

void DrawingSurface::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!kept_.isNull()) {
        painter.drawImage(QPoint(0, 0), kept_);
    }
    QWidget::paintEvent(event);
}

}  // namespace lumora::gui
