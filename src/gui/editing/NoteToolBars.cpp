/*
 * Fills the three note toolbars from constant tables in which each entry is a key, a hint and a
 * picture number, and a null key stands for a separator. Each button is checkable and carries its
 * key as data: button() looks keys up, and the click handlers read them and skip separators. A
 * click goes through clickTool, clickToolDian or clickToolTime to the shared EditState;
 * showToolState then sets every checked look from that state, and toolChanged follows. Buttons on
 * Tool_Time are told apart by position, counted from 1 with separators included, rather than by
 * key.
 */
#include "gui/editing/NoteToolBars.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>
#include <QToolBar>
#include <array>

#include "gui/view/SymbolPictures.h"

namespace lumora::gui {

namespace {

struct ButtonEntry {
    const char* key;  // nullptr: a separator
    const char* tooltip;
    // Number handed to the toolbar's picture function; separators never use it.
    int picture;
};

// The order here fixes each button's place on the Tool bar.
constexpr std::array<ButtonEntry, 26> kToolButtons = {{
    {nullptr, "", 0},
    {"Kong", "按键（Esc）", 1},
    {"Rubber", "橡皮擦", 22},
    {"Y0", "休止符，按键（0）", 2},
    {"Y1", "音符 1，按键（1）", 3},
    {"Y2", "音符 2，按键（2）", 4},
    {"Y3", "音符 3，按键（3）", 5},
    {"Y4", "音符 4，按键（4）", 6},
    {"Y5", "音符 5，按键（5）", 7},
    {"Y6", "音符 6，按键（6）", 8},
    {"Y7", "音符 7,(按键7）", 9},
    {nullptr, "", 0},
    {"Y#", "升号", 10},
    {"Yb", "降号", 11},
    {"YHuanYuan", "还原号", 12},
    {nullptr, "", 0},
    {"YFuDian", "附点", 14},
    {"YFuHeng", "附横", 15},
    {nullptr, "", 0},
    {"YYueQi", "乐器控制", 16},
    {"YSuDu", "速度控制", 17},
    {"YYinLiang", "音量控制", 18},
    {"Y8Du", "升,降8度", 19},
    {nullptr, "", 0},
    {"Y3LianYin", "三连音", 20},
    {"YLianYin", "连音", 21},
}};

constexpr std::array<ButtonEntry, 9> kDianButtons = {{
    {nullptr, "", 0},
    {"KongDian", "", 1},
    {"X1Dian", "下一点，按键（D）", 2},
    {"X2Dian", "下两点，按键（D）两次", 3},
    {"X3Dian", "下三点，按键（D）三次", 4},
    {nullptr, "", 0},
    {"S1Dian", "上一点，按键（E）", 5},
    {"S2Dian", "上两点，按键（E）两次", 6},
    {"S3Dian", "上三点，按键（E）三次", 7},
}};

// Positions here matter: the leading separator is action 1, so Time0 is number 2 and Time3 is
// number 5, the numbers clickToolTime and showsTimeCode receive.
constexpr std::array<ButtonEntry, 5> kTimeButtons = {{
    {nullptr, "", 0},
    {"Time0", "", 1},
    {"Time1", "按键（F）", 2},
    {"Time2", "按键（F）两次", 3},
    {"Time3", "按键（F）三次", 4},
}};

// Position of Time3 in kTimeButtons; moving that entry means changing this.
constexpr int kThreeUnderlinesButton = 5;

// Picture maps a picture number to an image; each image is made into a pixmap for the icon.
template <std::size_t N, typename Picture>
void addButtons(QToolBar& bar, const std::array<ButtonEntry, N>& buttons, Picture picture) {
    for (const ButtonEntry& entry : buttons) {
        // A separator is an action with empty data, which is how the handlers and showToolState
        // skip it.
        if (entry.key == nullptr) {
            bar.addSeparator();
            continue;
        }
        // The text is the hint, not the key: an action without a tooltip
        // offers its text instead, and buttons without a hint show none.
        QAction* action = bar.addAction(QIcon(QPixmap::fromImage(picture(entry.picture))),
                                        QString::fromUtf8(entry.tooltip));
        action->setObjectName(QString::fromUtf8(entry.key));
        action->setData(QString::fromUtf8(entry.key));
        action->setToolTip(QString::fromUtf8(entry.tooltip));
        // Checkable, so the pressed look can show state; showToolState sets it afterwards anyway.
        action->setCheckable(true);
    }
}

}  // namespace

NoteToolBars::NoteToolBars(EditState& state, QToolBar& tool, QToolBar& toolDian, QToolBar& toolTime,
                           QObject* parent)
    : QObject(parent), state_(state), tool_(tool), toolDian_(toolDian), toolTime_(toolTime) {
    // Each bar gets its own picture set through a lambda, so one template serves all three tables.
    addButtons(tool, kToolButtons, [](int n) -> const QImage& { return symbolPicture(n); });
    addButtons(toolDian, kDianButtons, [](int n) -> const QImage& { return octaveDotPicture(n); });
    addButtons(toolTime, kTimeButtons, [](int n) -> const QImage& { return underlinePicture(n); });
    // Set before any click, so the buttons start out matching the state they were given.
    showToolState();
    connect(&tool, &QToolBar::actionTriggered, this, &NoteToolBars::clickedTool);
    connect(&toolDian, &QToolBar::actionTriggered, this, &NoteToolBars::clickedDian);
    connect(&toolTime, &QToolBar::actionTriggered, this, &NoteToolBars::clickedTime);
}

// actions() includes the separators; 0, negative numbers and numbers past the last action give
// nullptr.
QAction* NoteToolBars::buttonAt(QToolBar& bar, int number) {
    const QList<QAction*> actions = bar.actions();
    return number >= 1 && number <= actions.size() ? actions[number - 1] : nullptr;
}

QAction* NoteToolBars::button(const QString& key) const {
    // Searches Tool, then Tool_dian, then Tool_Time, and returns the first action whose data
    // equals the key.
    for (QToolBar* bar : {&tool_, &toolDian_, &toolTime_}) {
        for (QAction* action : bar->actions()) {
            if (action->data().toString() == key) {
                return action;
            }
        }
    }
    return nullptr;
}

void NoteToolBars::showToolState() {
    // Tool and Tool_dian are matched by key; Tool_Time is done below by position, because
    // showsTimeCode takes a number.
    for (QToolBar* bar : {&tool_, &toolDian_}) {
        for (QAction* action : bar->actions()) {
            const QString key = action->data().toString();
            if (!key.isEmpty()) {
                action->setChecked(showsToolState(state_, key.toStdString()));
            }
        }
    }
    const QList<QAction*> times = toolTime_.actions();
    // Number runs from 1 and counts separators, matching clickedTime and buttonAt.
    for (int number = 1; number <= times.size(); ++number) {
        QAction* action = times[number - 1];
        if (!action->data().toString().isEmpty()) {
            action->setChecked(showsTimeCode(state_, number));
        }
    }
    // Three underlines do not fit a triplet group.
    buttonAt(toolTime_, kThreeUnderlinesButton)->setEnabled(isThreeUnderlinesEnabled(state_));
}

// A checkable button turns itself on or off when clicked; each handler ends
// by showing the state instead.
void NoteToolBars::clickedTool(QAction* action) {
    const QString key = action->data().toString();
    if (key.isEmpty()) {
        return;  // a widget of the toolbar, not a button
    }
    clickTool(state_, key.toStdString());
    showToolState();
    emit toolChanged();
}

void NoteToolBars::clickedDian(QAction* action) {
    const QString key = action->data().toString();
    if (key.isEmpty()) {
        return;
    }
    clickToolDian(state_, key.toStdString());
    showToolState();
    emit toolChanged();
}

void NoteToolBars::clickedTime(QAction* action) {
    const QString key = action->data().toString();
    if (key.isEmpty()) {
        return;
    }
    // Position plus one: Time1 is at index 2, so clickToolTime gets 3, matching the numbering in
    // showToolState.
    const int number = static_cast<int>(toolTime_.actions().indexOf(action)) + 1;
    clickToolTime(state_, number);
    showToolState();
    emit toolChanged();
}

}  // namespace lumora::gui
