#pragma once

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora {

// The song dialogs: labelled fields above, 确认 and 取消 at the bottom right.
inline void layOutFormDialog(QDialog& dialog, QFormLayout* fields, QPushButton* ok,
                             QPushButton* cancel) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(&dialog);  // the dialog owns both layouts from here
    layout->addLayout(fields);
    layout->addLayout(buttons);
}

}  // namespace lumora
