/*
 * Builds a fixed-size modal dialog with three centred labels (name, version, licence) above a
 * right-aligned OK button. The button is the default one, so Enter accepts the dialog, and
 * display() blocks until the dialog is accepted or closed.
 */
#include "gui/app/AboutWindow.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora {

AboutWindow::AboutWindow(QWidget* parent)
    : QDialog(parent), OKButton(new QPushButton(QStringLiteral("确定"), this)) {
    setWindowTitle(QStringLiteral("关于"));

    auto* name = new QLabel(QStringLiteral("Lumora 简谱音乐"), this);
    QFont nameFont = name->font();
    // Half as large again as the label's default size, with integer division: 10 points become 15,
    // 9 become 13.
    nameFont.setPointSize(nameFont.pointSize() * 3 / 2);
    nameFont.setBold(true);
    name->setFont(nameFont);
    auto* version = new QLabel(QStringLiteral("版本 ") + QStringLiteral(LUMORA_VERSION), this);
    auto* licence = new QLabel(QStringLiteral("本程序按 GPL-3.0-or-later 许可证发布。"), this);

    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    auto* layout = new QVBoxLayout(this);
    for (QLabel* label : {name, version, licence}) {
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    layout->addLayout(buttons);
    // The window takes the layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void AboutWindow::display() {
    exec();
}

}  // namespace lumora
