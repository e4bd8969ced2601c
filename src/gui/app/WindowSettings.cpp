#include "gui/app/WindowSettings.h"

#include <QEvent>
#include <QSettings>

#include "gui/app/MainWindow.h"
#include "view/Zoom.h"

namespace lumora::gui {

namespace {

const QString kGeometryKey = QStringLiteral("window/geometry");
const QString kZoomKey = QStringLiteral("view/zoom");

}  // namespace

WindowSettings::WindowSettings(MainWindow& window, std::unique_ptr<QSettings> settings)
    : window_(window), settings_(std::move(settings)) {
    window_.installEventFilter(this);
    connect(&window_, &MainWindow::zoomChanged, this, &WindowSettings::saveZoom);
}

WindowSettings::~WindowSettings() = default;

bool WindowSettings::restore() {
    // A level written by hand, or by a later version with other levels, is left alone.
    bool ok = false;
    const int zoom = settings_->value(kZoomKey).toInt(&ok);
    if (ok && isZoomLevel(zoom)) {
        window_.setZoom(zoom);
    }
    const QByteArray geometry = settings_->value(kGeometryKey).toByteArray();
    return !geometry.isEmpty() && window_.restoreGeometry(geometry);
}

void WindowSettings::saveGeometry() {
    settings_->setValue(kGeometryKey, window_.saveGeometry());
    settings_->sync();
}

void WindowSettings::saveZoom(int percent) {
    settings_->setValue(kZoomKey, percent);
    settings_->sync();
}

// Kept at every attempt to close, whether or not the window then closes.
bool WindowSettings::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Close) {
        saveGeometry();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace lumora::gui
