/*
 * The drum-pattern dialog lists the pattern names from the shared tables and shows the chosen
 * one's name in red below the list. display seeds JieZou from the cell, shows its name and runs
 * modally; a click or a key release in the list copies the selected row into JieZou. 确认 sets
 * Confirmed, while 取消, Escape and the close box clear it. Because display does not touch the list,
 * the label, not the highlighted row, shows the value that display will hand back.
 */
#include "gui/rhythm/SelectDaJiJiezou.h"

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <utility>

#include "gui/view/ScoreFont.h"
#include "gui/view/Twips.h"
#include "harmony/Tables.h"

namespace lumora {

namespace {

// A cell's attribute byte from a damaged song may name no pattern, or lie past the table.
QString patternName(std::int16_t number) {
    const auto& names = tables().DrumPatternNames;
    // Negative numbers and numbers at or past the table's end give an empty name, so the label
    // goes blank instead of reading outside the table.
    if (number < 0 || static_cast<std::size_t>(number) >= names.size()) {
        return {};
    }
    return QString::fromStdString(names[static_cast<std::size_t>(number)]);
}

}  // namespace

Select_DaJi_jiezou::Select_DaJi_jiezou(std::function<void()> openCustomDrumHelp, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      DaJiJiezouList(new QListWidget(this)),
      Label1(new QLabel(QStringLiteral("你选中的节奏是:"), this)),
      Lable1(new QLabel(QStringLiteral("一是"), this)),
      Command2(new QPushButton(QStringLiteral("取消"), this)),
      Command1(new QPushButton(QStringLiteral("确认"), this)),
      Command3(new QPushButton(QStringLiteral("自定义鼓点"), this)),
      openCustomDrumHelp_(std::move(openCustomDrumHelp)) {
    setWindowTitle(QStringLiteral("鼓点选择与编辑"));
    setFixedSize(px(4590), px(8520));
    // screen() can be null; the dialog is then left where it is.
    if (const QScreen* where = screen()) {
        // Puts the dialog's centre on the centre of the screen's usable area.
        move(where->availableGeometry().center() - rect().center());
    }

    DaJiJiezouList->setGeometry(twipRect(0, 0, 4515, 7575));
    DaJiJiezouList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are added from entry 0 with none skipped, so each row number equals the pattern number
    // in the table.
    for (const std::string& name : tables().DrumPatternNames) {
        // The first empty name ends the list; any entries after it are never offered.
        if (name.empty()) {
            break;
        }
        DaJiJiezouList->addItem(QString::fromStdString(name));
    }
    // Lets eventFilter see the list's key releases.
    DaJiJiezouList->installEventFilter(this);

    Label1->setGeometry(twipRect(180, 7740, 1395, 225));
    Lable1->setGeometry(twipRect(1590, 7740, 2775, 285));
    Lable1->setFont(scoreFont(12));
    QPalette red = Lable1->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Lable1->setPalette(red);

    Command2->setGeometry(twipRect(240, 8040, 1185, 345));
    Command1->setGeometry(twipRect(1680, 8040, 1185, 345));
    Command1->setDefault(true);
    Command3->setGeometry(twipRect(3120, 8040, 1335, 375));

    connect(DaJiJiezouList, &QListWidget::itemClicked, this, &Select_DaJi_jiezou::choosePattern);
    connect(Command2, &QPushButton::clicked, this, &Select_DaJi_jiezou::reject);
    // Confirmed is set before accept so display returns true.
    connect(Command1, &QPushButton::clicked, this, [this] {
        Confirmed = true;
        accept();
    });
    connect(Command3, &QPushButton::clicked, this, [this] {
        // With no help callback the button does nothing.
        if (openCustomDrumHelp_) {
            openCustomDrumHelp_();
        }
    });
}

bool Select_DaJi_jiezou::display(std::int16_t n) {
    // Taken unchecked; showPattern copes with a number outside the table.
    JieZou = n;
    showPattern();
    exec();
    return Confirmed;
}

void Select_DaJi_jiezou::reject() {
    Confirmed = false;
    QDialog::reject();
}

bool Select_DaJi_jiezou::eventFilter(QObject* watched, QEvent* event) {
    // Choosing by key release lets the arrow keys walk through the patterns.
    if (watched == DaJiJiezouList && event->type() == QEvent::KeyRelease) {
        // By the release the arrow key has already moved the selection, so the new row is read.
        choosePattern();
    }
    // The event is passed on, so the list still handles the key itself.
    return QDialog::eventFilter(watched, event);
}

void Select_DaJi_jiezou::choosePattern() {
    const QList<QListWidgetItem*> selected = DaJiJiezouList->selectedItems();
    // A release or click with nothing selected leaves JieZou as it was.
    if (selected.isEmpty()) {
        return;
    }
    // The row number is the pattern number, as the list was built.
    JieZou = static_cast<std::int16_t>(DaJiJiezouList->row(selected.first()));
    showPattern();
}

void Select_DaJi_jiezou::showPattern() {
    Lable1->setText(patternName(JieZou));
}

}  // namespace lumora
