#pragma once

#include <QDialog>

class QTextBrowser;
class QUrl;

namespace lumora::gui {

// The user guide in a window of the program's own, for a desktop where no web
// browser opens it. The guide is plain HTML with local pictures and anchors,
// which Qt's text browser shows as it is.
class GuideWindow : public QDialog {
    Q_OBJECT

  public:
    explicit GuideWindow(QWidget* parent = nullptr);

    // Shows the page (a local file, with or without an anchor) and raises the window.
    void showPage(const QUrl& page);

    QTextBrowser* browser;
};

}  // namespace lumora::gui
