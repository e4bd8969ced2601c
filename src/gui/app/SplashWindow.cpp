/*
 * Shows a frameless start-up dialog with the program's name, kind and version inside a bordered
 * box. A single-shot timer is started each time the dialog is shown and accepts it after
 * kShowTime. Any mouse press or key press accepts it at once. Hiding stops the timer, so a later
 * show gets the full time again. showModal builds one on the stack and blocks in exec() until it
 * closes.
 */
#include "gui/app/SplashWindow.h"

#include <QFont>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace lumora {

// A plain frameless dialog: with the Qt::SplashScreen type, exec() does not
// return when the window hides.
SplashWindow::SplashWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), closeTimer_(new QTimer(this)) {
    // Strong focus lets key presses reach keyPressEvent, so a key can close the window.
    setFocusPolicy(Qt::StrongFocus);
    closeTimer_->setSingleShot(true);
    // A precise timer keeps the close near the 2500 ms of kShowTime rather than a coarser
    // interval.
    closeTimer_->setTimerType(Qt::PreciseTimer);
    closeTimer_->setInterval(kShowTime);
    connect(closeTimer_, &QTimer::timeout, this, &QDialog::accept);

    // Without a window frame, a border keeps the window apart from what lies behind it.
    auto* border = new QFrame(this);
    border->setFrameShape(QFrame::Box);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(border);

    auto* name = new QLabel(QStringLiteral("Lumora"), border);
    QFont nameFont = name->font();
    // The name is shown at three times the default point size and the kind line at twice it.
    nameFont.setPointSize(nameFont.pointSize() * 3);
    nameFont.setBold(true);
    name->setFont(nameFont);
    auto* kind = new QLabel(QStringLiteral("简谱音乐"), border);
    QFont kindFont = kind->font();
    kindFont.setPointSize(kindFont.pointSize() * 2);
    kind->setFont(kindFont);
    auto* version = new QLabel(QStringLiteral("版本 ") + QStringLiteral(LUMORA_VERSION), border);

    auto* layout = new QVBoxLayout(border);
    layout->setContentsMargins(48, 32, 48, 32);
    for (QLabel* label : {name, kind, version}) {
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
}

void SplashWindow::showModal(QWidget* parent) {
    SplashWindow splash(parent);
    splash.exec();
}

void SplashWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    closeTimer_->start();
}

void SplashWindow::hideEvent(QHideEvent* event) {
    // Stopping first keeps a pending timeout from accepting a dialog that is already hidden.
    closeTimer_->stop();
    QDialog::hideEvent(event);
}

void SplashWindow::mousePressEvent(QMouseEvent* event) {
    event->accept();
    accept();
}

void SplashWindow::keyPressEvent(QKeyEvent* event) {
    event->accept();
    accept();
}

}  // namespace lumora
