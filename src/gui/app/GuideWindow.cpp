#include "gui/app/GuideWindow.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace lumora::gui {

GuideWindow::GuideWindow(QWidget* parent)
    : QDialog(parent, Qt::Window), browser(new QTextBrowser(this)) {
    setWindowTitle(QStringLiteral("帮助主题"));
    // Links to the web go to the browser if there is one; the guide's own pages stay here.
    browser->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    resize(800, 600);
}

void GuideWindow::showPage(const QUrl& page) {
    QUrl file = page;
    file.setFragment(QString());
    if (browser->source() != file) {
        browser->setSource(file);
    }
    if (page.hasFragment()) {
        browser->scrollToAnchor(page.fragment());
    }
    show();
    raise();
    activateWindow();
}

}  // namespace lumora::gui
