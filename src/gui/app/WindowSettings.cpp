#include "gui/app/WindowSettings.h"

#include <QEvent>
#include <QScreen>
#include <QSettings>
#include <utility>

#include "gui/app/MainWindow.h"
#include "view/Zoom.h"

namespace lumora::gui {

namespace {

const QString kGeometryKey = QStringLiteral("window/geometry");
const QString kZoomKey = QStringLiteral("view/zoom");

// The screen's width in device pixels and how much the desktop already enlarges.
std::int16_t screenZoom(const QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) {
        return kActualSize;
    }
    const double ratio = screen->devicePixelRatio();
    return firstRunZoom(static_cast<int>(screen->geometry().width() * ratio), ratio);
}

}  // namespace

WindowSettings::WindowSettings(MainWindow& window, std::unique_ptr<QSettings> settings,
                               FirstRunZoom firstRunZoom)
    : window_(window),
      settings_(std::move(settings)),
      firstRunZoom_(firstRunZoom ? std::move(firstRunZoom)
                                 : FirstRunZoom([this] { return screenZoom(window_); })) {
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
    } else if (!settings_->contains(kZoomKey)) {
        // Kept from here on like a level the user chose; 实际大小 (Ctrl+0) is 100 %.
        window_.setZoom(firstRunZoom_());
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
