#include <QApplication>
#include <QLocale>
#include <QScreen>
#include <QSettings>
#include <QStringList>
#include <QTimer>
#include <memory>

#include "gui/app/MainWindow.h"
#include "gui/app/QtTranslations.h"
#include "gui/app/SplashWindow.h"
#include "gui/app/WindowSettings.h"

// lumora [--no-splash] [FILE.MUS]: starts with the default song, or opens the
// file given.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumora"));
    QApplication::setApplicationVersion(QStringLiteral(LUMORA_VERSION));
    // Lumora's own texts are Chinese; Qt's buttons and dialogs follow the
    // user's language (LANG=zh_CN.UTF-8 gives Chinese ones).
    lumora::gui::installQtTranslations(QLocale::system(), &app);

    QStringList args = QApplication::arguments();
    args.removeFirst();
    const bool splash = !args.removeAll(QStringLiteral("--no-splash"));

    lumora::gui::MainWindow window;
    // The window comes back where it was closed, at the zoom level last chosen; the first
    // time it opens maximised.
    QApplication::setOrganizationName(QStringLiteral("Lumora"));
    lumora::gui::WindowSettings settings(window, std::make_unique<QSettings>());
    if (settings.restore()) {
        window.show();
    } else {
        // Without a window manager to maximise it, the window still fills the screen.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            window.setGeometry(screen->availableGeometry());
        }
        window.showMaximized();
    }
    if (!args.isEmpty()) {
        window.openSongFile(args.constFirst());
    }
    if (splash) {
        QTimer::singleShot(0, &window, [&window] { lumora::SplashWindow::showModal(&window); });
    }
    return QApplication::exec();
}
