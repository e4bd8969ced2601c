// The menu bar and the main toolbar: every entry routes to one command.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenuBar>
#include <QToolBar>
#include <array>

#include "gui/app/MainToolBarPictures.h"
#include "gui/app/MainWindow.h"

namespace lumora::gui {

namespace {

// One row of a menu table. The text also becomes the action's object name, which is how entries
// such as 存盘 and 重做 are found again after the table is built.
struct MenuEntry {
    const char* text;  // empty: a separator
    QKeyCombination shortcut;
    bool enabled;
    // A null command leaves the action unconnected; the caller either connects it afterwards or
    // leaves it inert.
    void (MainWindow::*command)();
};

// A default-constructed combination; entries equal to it get no shortcut.
constexpr QKeyCombination kNoShortcut{};

// Returns null for a separator entry, otherwise the new action.
QAction* addEntry(QMenu* menu, MainWindow* window, const MenuEntry& entry) {
    const QString text = QString::fromUtf8(entry.text);
    if (text.isEmpty()) {
        menu->addSeparator();
        return nullptr;
    }
    QAction* action = menu->addAction(text);
    action->setObjectName(text);
    if (entry.shortcut != kNoShortcut) {
        action->setShortcut(QKeySequence(entry.shortcut));
    }
    action->setEnabled(entry.enabled);
    if (entry.command) {
        QObject::connect(action, &QAction::triggered, window, entry.command);
    }
    return action;
}

void addMenu(QMenuBar* bar, MainWindow* window, const char* title,
             std::initializer_list<MenuEntry> entries) {
    // The menu's object name is its title.
    QMenu* menu = bar->addMenu(QString::fromUtf8(title));
    menu->setObjectName(QString::fromUtf8(title));
    for (const MenuEntry& entry : entries) {
        addEntry(menu, window, entry);
    }
}

}  // namespace

// Menus appear on the bar in call order: 文件, 编辑, the mark menu, 视图, 功能, the style menu, 自定义, 网站,
// 帮助.
void MainWindow::createMenus() {
    QMenuBar* bar = menuBar();
    using W = MainWindow;
    addMenu(bar, this, "文件",
            {
                {"新建", QKeyCombination(Qt::CTRL, Qt::Key_N), true, &W::newSongCommand},
                {"打开", QKeyCombination(Qt::CTRL, Qt::Key_O), true, &W::openCommand},
                {"导入 MusicXML 文件...", kNoShortcut, true, &W::importMusicXmlCommand},
                {"导入 MIDI 文件...", kNoShortcut, true, &W::importMidiCommand},
                {"存盘", QKeyCombination(Qt::CTRL, Qt::Key_S), true, nullptr},
                {"存为...", kNoShortcut, true, nullptr},
                {"存为 MID格式文件...", kNoShortcut, true, &W::exportMidiCommand},
                {"存为 WAV 文件...", kNoShortcut, true, &W::exportWavCommand},
                {"存为 PDF 文件...", kNoShortcut, true, &W::exportPdfCommand},
                {"存为 MusicXML 文件...", kNoShortcut, true, &W::exportMusicXmlCommand},
                {"歌曲信息...", kNoShortcut, true, &W::songInfoCommand},
                {"打印...", QKeyCombination(Qt::CTRL, Qt::Key_P), true, &W::printCommand},
                {"", kNoShortcut, true, nullptr},
                {"退出", QKeyCombination(Qt::CTRL, Qt::Key_X), true, nullptr},
            });
    // 存盘 and 存为... are built without a command and connected here, once the table has created
    // their actions.
    connect(action(QStringLiteral("存盘")), &QAction::triggered, this, [this] { saveCommand(); });
    connect(action(QStringLiteral("存为...")), &QAction::triggered, this,
            [this] { saveAsCommand(); });
    // 退出 closes the window through QWidget::close, so the window's own close handling runs.
    connect(action(QStringLiteral("退出")), &QAction::triggered, this, &QWidget::close);

    // Our own: undo and redo of every command that changes the song.
    addMenu(bar, this, "编辑",
            {
                {"撤销", QKeyCombination(Qt::CTRL, Qt::Key_Z), false, &W::undoCommand},
                {"重做", QKeyCombination(Qt::CTRL, Qt::Key_Y), false, &W::redoCommand},
                {"", kNoShortcut, true, nullptr},
                // Ctrl+X stays 退出.
                {"剪切", QKeyCombination(Qt::SHIFT, Qt::Key_Delete), true, &W::cutCommand},
                {"复制", QKeyCombination(Qt::CTRL, Qt::Key_C), true, &W::copyCommand},
                {"粘贴", QKeyCombination(Qt::CTRL, Qt::Key_V), false, &W::pasteCommand},
                {"插入小节", QKeyCombination(Qt::Key_Insert), true, &W::insertMeasureCommand},
                {"删除小节", QKeyCombination(Qt::CTRL, Qt::Key_Delete), true,
                 &W::deleteMeasuresCommand},
                {"", kNoShortcut, true, nullptr},
                {"输入歌词...", QKeyCombination(Qt::CTRL, Qt::Key_L), true, &W::lyricsFlowCommand},
            });
    // setShortcuts replaces the single Ctrl+Y with two shortcuts, Ctrl+Y and Ctrl+Shift+Z.
    action(QStringLiteral("重做"))
        ->setShortcuts(
            {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    createMarkMenu(bar);
    createViewMenu(bar);
    addMenu(bar, this, "功能",
            {
                {"自动配置和弦", kNoShortcut, true, &W::autoChordsCommand},
                {"自动配置打击乐器", kNoShortcut, true, &W::autoDrumsCommand},
                {"自动配置低声部", kNoShortcut, true, &W::autoBassCommand},
                {"播放", QKeyCombination(Qt::Key_F5), true, &W::playCommand},
                {"停止", QKeyCombination(Qt::Key_F6), true, &W::menuStopCommand},
                {"暂停", QKeyCombination(Qt::Key_F7), true, &W::menuPauseCommand},
            });
    createStyleMenu(bar);
    addMenu(bar, this, "自定义",
            {
                {"鼓点编辑", kNoShortcut, false, nullptr},
                {"和弦指法编辑", kNoShortcut, false, nullptr},
            });
    addMenu(bar, this, "网站",
            {
                {"主站点", kNoShortcut, true, &W::websiteCommand},
                {"Lumora论坛--与网友交流乐谱", kNoShortcut, true, &W::websiteCommand},
                {"我要卖歌", kNoShortcut, true, &W::websiteCommand},
                {"给作者发邮件", kNoShortcut, true, &W::websiteCommand},
            });
    addMenu(bar, this, "帮助",
            {
                {"帮助主题", kNoShortcut, true, &W::helpCommand},
                {"", kNoShortcut, true, nullptr},
                {"关于", kNoShortcut, true, &W::aboutCommand},
            });
}

// Our own: the score larger or smaller. Ctrl++ is Ctrl+= with Shift on most keyboards,
// so both enlarge.
void MainWindow::createViewMenu(QMenuBar* bar) {
    using W = MainWindow;
    addMenu(bar, this, "视图",
            {
                {"放大", QKeyCombination(Qt::CTRL, Qt::Key_Equal), true, &W::zoomInCommand},
                {"缩小", QKeyCombination(Qt::CTRL, Qt::Key_Minus), true, &W::zoomOutCommand},
                {"实际大小", QKeyCombination(Qt::CTRL, Qt::Key_0), true, &W::actualSizeCommand},
            });
    // Ctrl+Plus is added beside Ctrl+= so both keys enlarge.
    action(QStringLiteral("放大"))
        ->setShortcuts(
            {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)});
}

// Each button's key both picks its picture in mainToolBarIcon and forms its object name
// "MainToolBar:" plus the key.
void MainWindow::createMainToolBar() {
    struct Button {
        const char* key;
        const char* hint;
        void (MainWindow::*command)();
    };
    static constexpr std::array<Button, 10> kButtons = {{
        {"New", "新建歌曲", &MainWindow::newSongCommand},
        {"Open", "打开歌曲", &MainWindow::openCommand},
        {"Save", "保存歌曲", nullptr},
        {"Cut", "剪切", &MainWindow::cutCommand},
        {"Copy", "复制", &MainWindow::copyCommand},
        {"粘贴", "粘贴", &MainWindow::pasteCommand},
        {"演奏", "演奏", &MainWindow::playCommand},
        {"快进", "快进", &MainWindow::fastForwardCommand},
        {"停止", "停止", &MainWindow::toolbarStopCommand},
        {"暂停", "暂停", &MainWindow::toolbarPauseCommand},
    }};
    MainToolBar = addToolBar(QStringLiteral("MainToolBar"));
    MainToolBar->setObjectName(QStringLiteral("MainToolBar"));
    // The toolbar cannot be dragged elsewhere.
    MainToolBar->setMovable(false);
    for (const Button& button : kButtons) {
        const QString key = QString::fromUtf8(button.key);
        QAction* action = MainToolBar->addAction(mainToolBarIcon(key), key);
        action->setObjectName(QStringLiteral("MainToolBar:") + key);
        action->setToolTip(QString::fromUtf8(button.hint));
        action->setStatusTip(QString::fromUtf8(button.hint));
        if (button.command) {
            connect(action, &QAction::triggered, this, button.command);
        }
    }
    connect(action(QStringLiteral("MainToolBar:Save")), &QAction::triggered, this,
            [this] { saveCommand(); });
    // 粘贴 follows what the clipboard holds, whoever put it there.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            &MainWindow::updatePasteActions);
    // Called once so 粘贴 is right before any clipboard change arrives.
    updatePasteActions();
}

}  // namespace lumora::gui
