// The main window as a user meets it: start-up state, menus, toolbars, the
// new-song and key dialogs, the file commands and the unsaved-changes question.
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolBar>
#include <QtTest>

#include "ScriptedServices.h"
#include "WindowFixture.h"
#include "editing/EditContext.h"
#include "files/SongFile.h"
#include "files/SongFileIO.h"
#include "gui/app/GuideWindow.h"
#include "gui/app/MainWindow.h"
#include "gui/app/NewGequ.h"
#include "gui/harmony/SelectDiao.h"
#include "gui/view/DrawingSurface.h"
#include "gui/view/PropertyGrid.h"
#include "harmony/DialogDriver.h"
#include "harmony/KeyChordCodes.h"
#include "harmony/Tables.h"
#include "model/UiHost.h"
#include "playback/NullOut.h"

using lumora::gui::MainWindow;
using lumora::gui::SaveChangesAnswer;

namespace {

// Tries codes 1 to 255 in order and returns the first whose chord name equals the one given. When
// no code matches, the result is 0.
std::uint8_t chordCode(const std::string& name) {
    for (int code = 1; code < 256; ++code) {
        if (lumora::getHexianName(static_cast<std::uint8_t>(code)) == name) {
            return static_cast<std::uint8_t>(code);
        }
    }
    return 0;
}

// A file that cannot be opened gives an empty array, the same result as an empty file.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Runs the window's commands as a user would, with the scripted services answering each dialog,
// question and file request and recording what was asked.
class MainWindowTest : public QObject, public WindowFixture {
    Q_OBJECT

  private:
    // Every file the tests write goes in this folder, and the folder goes with the test object.
    QTemporaryDir dir;

    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // A change the file would keep: a click past the end adds a measure, and
    // degree 5 goes into its first column.
    void writeOneNote() {
        lumora::RecordingUiHost ui;
        lumora::EditContext ctx{window->song(), window->playback(), ui};
        lumora::track& melody = window->song().Tracks[1];
        melody.writeYin(ctx, static_cast<std::int16_t>(window->song().SongHeader.EndColumn + 1), 0,
                        0);
        melody.writeYin(ctx, 1, 6, 0);
    }

  private slots:
    void init() { openWindow(); }
    void cleanup() { window.reset(); }

    void startUpShowsTheDefaultSong() {
        // The window starts on the untitled song, and with no asterisk, because nothing has
        // changed yet.
        QCOMPARE(window->windowTitle(), QStringLiteral("Lumora---无标题.MUS"));
        QCOMPARE(window->GeQuMingCheng->text(), QStringLiteral("无标题"));
        QCOMPARE(window->Diao_button->text(), QStringLiteral("1=C"));
        QCOMPARE(window->JiePai->text(), QStringLiteral("4/4"));
        QCOMPARE(window->SuDu_Text->text(), QStringLiteral("每分钟120拍"));
        QCOMPARE(window->SUDU_SLIDE->value(), 120);
        QCOMPARE(window->SUDU_SLIDE->minimum(), 60);
        QCOMPARE(window->SUDU_SLIDE->maximum(), 200);

        const QString piano = QString::fromStdString(lumora::tables().InstrumentNames[0]);
        // Row 0 is the header. Rows 1 and 2 belong to the line shown as 1 (和声部, channel 0), and
        // rows 3 and 4 to the line shown as 2 (主旋律, channel 1).
        const QStringList expected[] = {
            {QStringLiteral("  "), QStringLiteral("名称/音量"), QStringLiteral("乐器/属性"),
             QStringLiteral("通道")},
            {QStringLiteral("1"), QStringLiteral("和声部"), piano, QStringLiteral("0")},
            {QStringLiteral("1"), QStringLiteral("音量=100"), QStringLiteral("和声"), QString()},
            {QStringLiteral("2"), QStringLiteral("主旋律"), piano, QStringLiteral("1")},
            {QStringLiteral("2"), QStringLiteral("音量=100"), QStringLiteral("主旋律"), QString()},
        };
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 4; ++column) {
                QCOMPARE(window->grid->cellText(row, column), expected[row][column]);
            }
        }
        // Line 17 and line 20 wrap their channels round 16.
        QCOMPARE(window->grid->cellText(35, 3), QStringLiteral("1"));
        QCOMPARE(window->grid->cellText(41, 3), QStringLiteral("4"));
        // The header row is 35 high, and its first cell spans two rows.
        QCOMPARE(window->grid->rowHeight(0), 35);
        QCOMPARE(window->grid->rowSpan(0, 0), 2);
        QVERIFY(!window->isModified());
    }

    void menusHoldEveryEntryWithItsShortcutAndState() {
        // One expected menu item, in the order the menus list it. An empty text stands for a
        // separator.
        struct Entry {
            const char* menu;
            const char* text;
            const char* shortcut;
            bool enabled;
        };
        const Entry entries[] = {
            {"文件", "新建", "Ctrl+N", true},
            {"文件", "打开", "Ctrl+O", true},
            {"文件", "导入 MusicXML 文件...", "", true},
            {"文件", "导入 MIDI 文件...", "", true},
            {"文件", "存盘", "Ctrl+S", true},
            {"文件", "存为...", "", true},
            {"文件", "存为 MID格式文件...", "", true},
            {"文件", "存为 WAV 文件...", "", true},
            {"文件", "存为 PDF 文件...", "", true},
            {"文件", "存为 MusicXML 文件...", "", true},
            {"文件", "歌曲信息...", "", true},
            {"文件", "打印...", "Ctrl+P", true},
            {"文件", "", "", true},
            {"文件", "退出", "Ctrl+X", true},
            {"编辑", "撤销", "Ctrl+Z", false},
            {"编辑", "重做", "Ctrl+Y", false},
            {"编辑", "", "", true},
            {"编辑", "剪切", "Shift+Del", true},
            {"编辑", "复制", "Ctrl+C", true},
            {"编辑", "粘贴", "Ctrl+V", false},  // the clipboard holds no measures yet
            {"编辑", "插入小节", "Ins", true},
            {"编辑", "删除小节", "Ctrl+Del", true},
            {"编辑", "", "", true},
            {"编辑", "输入歌词...", "Ctrl+L", true},
            {"编辑", "", "", true},
            {"编辑", "简谱输入栏", "Ctrl+T", true},
            {"编辑", "保持时值", "", true},
            {"记号", "反复开始 ‖:", "", true},
            {"记号", "反复结束 :‖", "", true},
            {"记号", "反复结束并开始 :‖:", "", true},
            {"记号", "反复三遍 :‖ ×3", "", true},
            {"记号", "", "", true},
            {"记号", "第一结尾 1.", "", true},
            {"记号", "第二结尾 2.", "", true},
            {"记号", "第三结尾 3.", "", true},
            {"记号", "", "", true},
            {"记号", "Segno 记号", "", true},
            {"记号", "Coda 记号", "", true},
            {"记号", "To Coda", "", true},
            {"记号", "Fine", "", true},
            {"记号", "D.C.", "", true},
            {"记号", "D.C. al Fine", "", true},
            {"记号", "D.C. al Coda", "", true},
            {"记号", "D.S.", "", true},
            {"记号", "D.S. al Fine", "", true},
            {"记号", "D.S. al Coda", "", true},
            {"记号", "", "", true},
            {"记号", "双纵线 ‖", "", true},
            {"记号", "终止线", "", true},
            {"记号", "", "", true},
            {"记号", "弱起小节...", "", true},
            {"记号", "", "", true},
            {"记号", "延长记号 ⌒", "Ctrl+Shift+F", true},
            {"记号", "换气记号 V", "Ctrl+Shift+B", true},
            {"记号", "跳音 ▼", "Ctrl+Shift+S", true},
            {"记号", "重音 >", "Ctrl+Shift+A", true},
            {"记号", "保持音 –", "Ctrl+Shift+T", true},
            {"记号", "颤音 tr", "Ctrl+Shift+R", true},
            {"记号", "连线", "Ctrl+Shift+L", true},
            {"记号", "倚音...", "Ctrl+Shift+G", true},
            {"记号", "力度", "", true},
            {"视图", "放大", "Ctrl+=", true},
            {"视图", "缩小", "Ctrl+-", true},
            {"视图", "实际大小", "Ctrl+0", true},
            {"功能", "自动配置和弦", "", true},
            {"功能", "自动配置打击乐器", "", true},
            {"功能", "自动配置低声部", "", true},
            {"功能", "播放", "F5", true},
            {"功能", "停止", "F6", true},
            {"功能", "暂停", "F7", true},
            {"配器风格", "流行乐1(POP1)", "", true},
            {"配器风格", "流行乐2(POP2)", "", true},
            {"配器风格", "摇滚1(Rock1)", "", true},
            {"配器风格", "摇滚2(Rock2)", "", true},
            {"配器风格", "摇滚3(Rock3)", "", true},
            {"配器风格", "爵士1(Jazz1)", "", true},
            {"配器风格", "爵士2(Jazz2)", "", true},
            {"配器风格", "乡村1(Country1)", "", true},
            {"自定义", "鼓点编辑", "", false},
            {"自定义", "和弦指法编辑", "", false},
            {"网站", "主站点", "", true},
            {"网站", "Lumora论坛--与网友交流乐谱", "", true},
            {"网站", "我要卖歌", "", true},
            {"网站", "给作者发邮件", "", true},
            {"帮助", "帮助主题", "", true},
            {"帮助", "", "", true},
            {"帮助", "关于", "", true},
        };
        // The menu bar's titles must appear exactly in this order.
        QStringList menuTitles;
        for (QAction* menuAction : window->menuBar()->actions()) {
            menuTitles << menuAction->text();
        }
        QCOMPARE(menuTitles, (QStringList{"文件", "编辑", "记号", "视图", "功能", "配器风格",
                                          "自定义", "网站", "帮助"}));

        // A single index runs through all the menus' items, so the table must also match the order
        // across menus.
        std::size_t next = 0;
        for (QAction* menuAction : window->menuBar()->actions()) {
            for (QAction* item : menuAction->menu()->actions()) {
                // Checked before indexing, so an extra menu item fails the test instead of reading
                // past the table.
                QVERIFY(next < std::size(entries));
                const Entry& entry = entries[next++];
                QCOMPARE(menuAction->text(), QString::fromUtf8(entry.menu));
                // An item is a separator exactly when its table entry has no text. Separators have
                // no text, shortcut or state to compare.
                QCOMPARE(item->isSeparator(), QString::fromUtf8(entry.text).isEmpty());
                if (item->isSeparator()) {
                    continue;
                }
                QCOMPARE(item->text(), QString::fromUtf8(entry.text));
                QCOMPARE(item->shortcut().toString(), QString::fromUtf8(entry.shortcut));
                QCOMPARE(item->isEnabled(), entry.enabled);
            }
        }
        // Every entry in the table was used, so a missing menu item fails the test as well.
        QCOMPARE(next, std::size(entries));
    }

    void mainToolBarKeysAndHints() {
        // The toolbar's action texts serve as keys, and the tooltips carry the words a user sees.
        const QStringList keys = {"New",  "Open", "Save", "Cut",  "Copy",
                                  "粘贴", "演奏", "快进", "停止", "暂停"};
        const QStringList hints = {"新建歌曲", "打开歌曲", "保存歌曲", "剪切", "复制",
                                   "粘贴",     "演奏",     "快进",     "停止", "暂停"};
        const QList<QAction*> buttons = window->MainToolBar->actions();
        // Counts must agree before the loop, so an extra or missing button fails here.
        QCOMPARE(buttons.size(), keys.size());
        for (int i = 0; i < keys.size(); ++i) {
            QCOMPARE(buttons[i]->text(), keys[i]);
            QCOMPARE(buttons[i]->toolTip(), hints[i]);
            QVERIFY(!buttons[i]->icon().isNull());
        }
    }

    void toolbarStopClearsTheResumeColumnAndToolbarPauseKeepsIt() {
        // A resume column set by hand shows which of the three commands clears it.
        window->playback().ResumeColumn = 9;
        window->action(QStringLiteral("MainToolBar:暂停"))->trigger();
        QCOMPARE(window->playback().ResumeColumn, 9);
        window->action(QStringLiteral("停止"))->trigger();
        // The menu's 停止 keeps the column, and only the toolbar's 停止 resets it to 0.
        QCOMPARE(window->playback().ResumeColumn, 9);
        window->action(QStringLiteral("MainToolBar:停止"))->trigger();
        QCOMPARE(window->playback().ResumeColumn, 0);
    }

    void newSongInThreeFourGivesASevenColumnFirstMeasure() {
        // The dialog's fields are filled before the command opens it, and the steps only confirm
        // with Command2.
        window->newGequ->JiePai_Comb->setCurrentText(QStringLiteral("3/4"));
        window->newGequ->GequMingCheng->setText(QStringLiteral("小夜曲"));
        ModalSteps steps(*window->newGequ, [&] { window->newGequ->Command2->click(); });
        window->action(QStringLiteral("新建"))->trigger();
        QVERIFY(steps.closedByTheSteps());
        // 3/4 is kept as time signature 1. The caption stays untitled because nothing has been
        // saved.
        QCOMPARE(window->song().SongHeader.TimeSignature, 1);
        QCOMPARE(window->JiePai->text(), QStringLiteral("3/4"));
        QCOMPARE(window->GeQuMingCheng->text(), QStringLiteral("小夜曲"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Lumora---无标题.MUS"));
        lumora::RecordingUiHost ui;
        lumora::EditContext ctx{window->song(), window->playback(), ui};
        window->song().Tracks[1].writeYin(ctx, 2, 0, 0);
        QCOMPARE(window->song().SongHeader.EndColumn, 8);
        QCOMPARE(window->song().ScoreGrid.note(7, 1), lumora::kCodeBar);
    }

    void newSongDialogOpensWithTheKeyOfCEveryTime() {
        ModalSteps choose(*window->newGequ, [&] {
            // The key dialog is opened from inside the new-song dialog by Text2_Click, so its
            // steps are nested in the outer ones.
            ModalSteps key(*window->selectDiao, [&] {
                window->selectDiao->Diao_option->button(7)->click();  // G
                window->selectDiao->Command2->click();
            });
            window->newGequ->Text2_Click();
            QCOMPARE(window->newGequ->Text2->text(), QStringLiteral("1=G"));
            // Command1 cancels the new song after 1=G was picked, so the pick must not last.
            window->newGequ->Command1->click();
        });
        window->newSongCommand();
        QVERIFY(choose.closedByTheSteps());
        ModalSteps again(*window->newGequ, [&] {
            // Reopened, the dialog shows 1=C again. Confirming it gives key 3, which the key
            // dialog lists as C.
            QCOMPARE(window->newGequ->Text2->text(), QStringLiteral("1=C"));
            window->newGequ->Command2->click();
        });
        window->newSongCommand();
        QVERIFY(again.closedByTheSteps());
        QCOMPARE(window->song().SongHeader.Diao, 3);
    }

    void cancelledNewSongKeepsEverything() {
        // The song is changed, so the new-song command asks first, and Discard answers.
        writeOneNote();
        window->GeQuMingCheng->setText(QStringLiteral("我的歌"));
        services->saveAnswer = SaveChangesAnswer::Discard;
        ModalSteps steps(*window->newGequ, [&] { window->newGequ->Command1->click(); });
        window->newSongCommand();
        QVERIFY(steps.closedByTheSteps());
        // Cancelling the dialog keeps both the note and the typed title.
        QCOMPARE(window->song().ScoreGrid.note(1, 1), 6);
        QCOMPARE(window->GeQuMingCheng->text(), QStringLiteral("我的歌"));
    }

    void keyButtonMovesTheChordsAndKeepsTheTypedTitle() {
        writeOneNote();
        window->song().ScoreGrid.note(1, 0) = chordCode("C");
        window->GeQuMingCheng->setText(QStringLiteral("未存的标题"));
        ModalSteps steps(*window->selectDiao, [&] {
            QVERIFY(window->selectDiao->Diao_option->button(3)->isChecked());  // C
            window->selectDiao->Diao_option->button(7)->click();               // G
            window->selectDiao->Command2->click();
        });
        window->Diao_button->click();
        QVERIFY(steps.closedByTheSteps());
        QCOMPARE(window->song().SongHeader.Diao, 7);
        QCOMPARE(window->Diao_button->text(), QStringLiteral("1=G"));
        QCOMPARE(lumora::getHexianName(window->song().ScoreGrid.note(1, 0)), std::string("G"));
        QCOMPARE(window->song().ScoreGrid.note(1, 1), 6);  // the melody keeps its digits
        QCOMPARE(window->GeQuMingCheng->text(), QStringLiteral("未存的标题"));

        ModalSteps cancel(*window->selectDiao, [&] {
            // Another key is picked, then Command1 cancels, so the key stays at 7 and the chord
            // stays G.
            window->selectDiao->Diao_option->button(1)->click();
            window->selectDiao->Command1->click();
        });
        window->Diao_button->click();
        QVERIFY(cancel.closedByTheSteps());
        QCOMPARE(window->song().SongHeader.Diao, 7);
        QCOMPARE(lumora::getHexianName(window->song().ScoreGrid.note(1, 0)), std::string("G"));
    }

    void aNameGbkCannotHoldIsSavedWithAWarningAndOpensWhole() {
        // As an import leaves it: the title box takes only what GBK holds.
        writeOneNote();
        // A flat sign and an emoji that GBK cannot encode, put into a track name as an import
        // would.
        const std::string name = "B\u266D Trumpet \U0001F3B5";
        window->song().Tracks[1].name = name;
        const QString file = path("names.MUS");
        services->paths = {file};
        QVERIFY(window->saveCommand());
        // The save succeeds without a message box. The warning goes to the status bar only, and
        // the song counts as saved.
        QVERIFY(services->messages.empty());
        QVERIFY(window->statusBar()->currentMessage().contains(QStringLiteral("GBK不能表示")));
        QVERIFY(!window->isModified());

        // The name is changed in memory, so the file must bring the original back when it is read
        // again.
        window->song().Tracks[1].name = "Horn";
        services->paths = {file};
        services->saveAnswer = lumora::gui::SaveChangesAnswer::Discard;
        window->action(QStringLiteral("打开"))->trigger();
        QCOMPARE(window->song().Tracks[1].name, name);
        QVERIFY(!window->isModified());
    }

    void saveAsThenSaveThenOpenChangeTheCaption() {
        writeOneNote();
        window->GeQuMingCheng->setText(QStringLiteral("春天"));
        const QString first = path("first.MUS");
        services->paths = {first};
        // Since the song has no file name yet, the save dialog is asked for, proposing the title
        // plus .MUS.
        QVERIFY(window->saveCommand());  // no name yet: the save dialog asks
        QCOMPARE(services->fileRequests.size(), std::size_t{1});
        QCOMPARE(services->fileRequests[0].title, QStringLiteral("将歌曲存为..."));
        QVERIFY(services->fileRequests[0].filter.startsWith(QStringLiteral("简谱音乐文件 (")));
        QCOMPARE(services->fileRequests[0].proposedName, QStringLiteral("春天.MUS"));
        // After the save, the caption shows the file's full path with no asterisk.
        QCOMPARE(window->windowTitle(), QStringLiteral("Lumora---") + first);
        QVERIFY(!window->isModified());
        QVERIFY(!fileBytes(first).isEmpty());

        // 存盘 now writes to the same file without asking.
        writeOneNote();
        // 存盘 writes to the same file. The request count stays at 1, so no dialog appeared.
        QVERIFY(window->isModified());
        window->action(QStringLiteral("存盘"))->trigger();
        QCOMPARE(services->fileRequests.size(), std::size_t{1});
        QVERIFY(!window->isModified());

        services->paths = {first};
        // The saved song needs no question, so the open dialog is the next request. The caption
        // after opening uses a prefix of its own.
        window->action(QStringLiteral("打开"))->trigger();
        QCOMPARE(services->fileRequests.back().title, QStringLiteral("打开简谱音乐文件"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Lumora2004版---") + first);
        QCOMPARE(window->GeQuMingCheng->text(), QStringLiteral("春天"));
        QCOMPARE(services->questions, 0);
        QVERIFY(services->messages.empty());

        // A song with a file is proposed under that file, whatever its title.
        window->GeQuMingCheng->setText(QStringLiteral("夏天"));
        // The queued paths were used up, so the dialog is cancelled. It proposes the song's file,
        // not the title just typed.
        window->action(QStringLiteral("存为..."))->trigger();  // cancelled
        QCOMPARE(services->fileRequests.back().proposedName, first);
    }

    void fileErrorsShowTheirMessagesAndChangeNothing() {
        // A song file whose signature differs only in letter case.
        const QString other = path("other.MUS");
        // A valid song file is written first, then one letter of its signature is made lower case.
        // Index at + 5 is the M of Music.
        lumora::RecordingUiHost quiet;
        QVERIFY(lumora::SaveSong(window->song(), other.toStdString(), "x", quiet).ok);
        QByteArray bytes = fileBytes(other);
        const qsizetype at = bytes.indexOf("Orvy Music File");
        QVERIFY(at >= 0);
        bytes[at + 5] = 'm';
        QFile rewrite(other);
        QVERIFY(rewrite.open(QIODevice::WriteOnly));
        rewrite.write(bytes);
        rewrite.close();
        window->song().CurrentFileName = lumora::kUntitledFileName;
        // The window's song is then changed, so opening asks first, and Discard answers.
        writeOneNote();
        services->saveAnswer = SaveChangesAnswer::Discard;
        services->paths = {other};
        window->openCommand();
        QCOMPARE(services->messages.size(), std::size_t{1});
        QCOMPARE(services->messages[0].text, QStringLiteral("文件格式不对，不能打开该文件"));
        // The failed open keeps the changed song, down to the note written at column 1.
        QCOMPARE(window->song().ScoreGrid.note(1, 1), 6);
        // Still the changed, unsaved song.
        QCOMPARE(window->windowTitle(), QStringLiteral("Lumora---无标题.MUS*"));

        // Saving into a folder that does not exist fails with its own message, and the caption
        // keeps the asterisk.
        services->paths = {path("no-such-folder/song.MUS")};
        QVERIFY(!window->saveAsCommand());
        QCOMPARE(services->messages.back().text, QStringLiteral("存盘不成功。请再试一次。"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Lumora---无标题.MUS*"));

        // A cancelled dialog does nothing at all.
        QVERIFY(!window->saveAsCommand());
        // No path is left, so the dialog is cancelled, and the message count stays at 2.
        QCOMPARE(services->messages.size(), std::size_t{2});
    }

    void changedSongAsksBeforeItIsSetAside() {
        // Unchanged: no question.
        ModalSteps plain(*window->newGequ, [&] { window->newGequ->Command1->click(); });
        // Command1 cancels the new-song dialog, and no question comes first because nothing has
        // changed.
        window->newSongCommand();
        QCOMPARE(services->questions, 0);

        // 取消 abandons the command before its dialog.
        window->GeQuMingCheng->setText(QStringLiteral("改过的标题"));
        // Typing a title alone marks the song changed.
        QVERIFY(window->isModified());
        services->saveAnswer = SaveChangesAnswer::Cancel;
        services->paths = {path("never.MUS")};
        window->openCommand();
        QCOMPARE(services->questions, 1);
        // Cancel stops the command before its file dialog, so no request is recorded.
        QCOMPARE(services->fileRequests.size(), std::size_t{0});

        // 是 saves first, then goes on to the open dialog.
        const QString saved = path("saved.MUS");
        // Save first saves through a save dialog (request 1) and then opens through the open
        // dialog (request 2), as the counts below show.
        services->saveAnswer = SaveChangesAnswer::Save;
        services->paths = {saved};
        window->openCommand();
        QCOMPARE(services->questions, 2);
        QCOMPARE(services->fileRequests.size(), std::size_t{2});
        QCOMPARE(services->fileRequests[1].title, QStringLiteral("打开简谱音乐文件"));
        lumora::Song reread;
        lumora::RecordingUiHost ui;
        // The file written by that save holds the title that was typed.
        QVERIFY(lumora::OpenSong(reread, saved.toStdString(), ui).ok);
        QCOMPARE(reread.SongHeader.Title, std::string("改过的标题"));
    }

    void closingAsksOnlyWhenTheSongChanged() {
        // Cancel keeps the changed window open, so close() returns false.
        services->saveAnswer = SaveChangesAnswer::Cancel;
        writeOneNote();
        QVERIFY(!window->close());
        QVERIFY(window->isVisible());
        QCOMPARE(services->questions, 1);

        services->saveAnswer = SaveChangesAnswer::Discard;
        // Discard lets the same window close, after a second question.
        QVERIFY(window->close());
        QCOMPARE(services->questions, 2);
    }

    void unchangedSongClosesAtOnceEvenWhilePlaying() {
        // Playing does not mark the song changed, so the window closes without a question.
        window->playCommand();
        QVERIFY(window->close());
        QCOMPARE(services->questions, 0);
    }

    void droppedFilesShowTheirFullPaths() {
        // Neither dropped file exists. One of them has a name over 150 characters long, to show
        // the message keeps the full path.
        const QString longName = path(std::string(150, 'a').append(".MUS").c_str());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path("one.MUS")), QUrl::fromLocalFile(longName)});
        // A drop arrives after the drag has entered the window.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &drop);
        // Each dropped path gets its own message in the order dropped, and the song stays untitled
        // and unchanged.
        QCOMPARE(services->messages.size(), std::size_t{2});
        QCOMPARE(services->messages[0].text, path("one.MUS"));
        QCOMPARE(services->messages[1].text, longName);
        QCOMPARE(window->windowTitle(), QStringLiteral("Lumora---无标题.MUS"));
    }

    void scrollBarsMoveTheGridAndTheView() {
        QCOMPARE(window->HSCROLL->maximum(), 10000);
        QCOMPARE(window->HSCROLL->pageStep(), 20);
        QCOMPARE(window->VSCROLL->maximum(), 16);
        QCOMPARE(window->VSCROLL->pageStep(), 3);
        // The grid starts at top row 5. Setting VSCROLL to 16 moves it to 37, which is 5 + 2 × 16,
        // two grid rows per step.
        QCOMPARE(window->grid->topRow(), 5);
        window->VSCROLL->setValue(16);
        QCOMPARE(window->grid->topRow(), 37);
        // Row 0 stays visible however far the grid scrolls, while rows scrolled past are hidden.
        QVERIFY(!window->grid->isRowHidden(0));       // line 0 stays
        QVERIFY(window->grid->isRowHidden(4));        // line 2 scrolled away
        QVERIFY(!window->grid->isRowHidden(37 - 1));  // line 18 on top
        window->VSCROLL->setValue(0);
        QCOMPARE(window->grid->topRow(), 5);
    }

    void theSurfaceShowsTheScore() {
        window->MPaintAll();
        const QImage picture = window->scorePicture();
        QCOMPARE(picture.size(), window->EDITWINDOW->size());
        // The opening bar line of the main melody stands in view column 0.
        bool ink = false;
        // Looks for one pixel darker than middle gray in x 0 to 11 and y 70 to 139 of the picture.
        for (int y = 70; y < 140 && !ink; ++y) {
            for (int x = 0; x < 12 && !ink; ++x) {
                ink = qGray(picture.pixel(x, y)) < 128;
            }
        }
        QVERIFY(ink);
    }

    void resizeKeepsThePictureUntilTheSurfaceOutgrowsIt() {
        window->MPaintAll();
        const QSize before = window->scorePicture().size();
        // The smaller window leaves the picture at its old size.
        window->resize(1000, 700);
        QCoreApplication::processEvents();
        QVERIFY(window->EDITWINDOW->width() < before.width());
        QCOMPARE(window->scorePicture().size(), before);
        window->resize(1500, 900);
        // Once the surface grows past the picture, the picture is remade at the surface's size,
        // which may take events, hence the wait.
        QTRY_COMPARE(window->scorePicture().size(), window->EDITWINDOW->size());
        QVERIFY(window->scorePicture().width() > before.width());
    }

    void helpAndWebsiteOpenTheirPages() {
        window->action(QStringLiteral("帮助主题"))->trigger();
        window->action(QStringLiteral("主站点"))->trigger();
        window->action(QStringLiteral("给作者发邮件"))->trigger();
        // Each of the three entries records one URL. The help points to a local guide.html that
        // exists, and the website and email entries open the same https page.
        QCOMPARE(services->urls.size(), std::size_t{3});
        QVERIFY(services->urls[0].isLocalFile());
        QVERIFY(services->urls[0].toLocalFile().endsWith(QStringLiteral("guide.html")));
        QVERIFY(QFileInfo::exists(services->urls[0].toLocalFile()));
        QCOMPARE(services->urls[1].scheme(), QStringLiteral("https"));
        QCOMPARE(services->urls[2], services->urls[1]);
    }

    // With no browser on the desktop the guide opens in a window of the program's own,
    // on the page and anchor asked for; a browser that opens it leaves that window out.
    void helpWithoutABrowserShowsTheGuideInItsOwnWindow() {
        // With the default of a browser that opens pages, no guide window is made.
        window->action(QStringLiteral("帮助主题"))->trigger();
        QVERIFY(window->guideWindow() == nullptr);

        services->browserOpens = false;
        window->action(QStringLiteral("帮助主题"))->trigger();
        lumora::gui::GuideWindow* guide = window->guideWindow();
        QVERIFY(guide != nullptr);
        QVERIFY(guide->isVisible());
        // The guide window shows the same URL the browser was asked to open.
        QCOMPARE(guide->browser->source(), services->urls.back());
        QVERIFY(guide->browser->toPlainText().contains(QStringLiteral("Lumora 简谱音乐 使用说明")));

        guide->hide();
        // Asking for an anchor reuses the same window, shows it again, and keeps to guide.html.
        window->openGuide(QStringLiteral("custom-chords"));
        QVERIFY(guide->isVisible());
        QCOMPARE(window->guideWindow(), guide);
        QCOMPARE(guide->browser->source().fileName(), QStringLiteral("guide.html"));
        // The anchor's heading is scrolled to the top of the page.
        QVERIFY(guide->browser->verticalScrollBar()->value() > 0);
    }

    void sheetsAndMusicXmlGoWhereTheDialogsSay() {
        writeOneNote();
        window->GeQuMingCheng->setText(QStringLiteral("春天"));
        // The song's bytes before the exports. At the end they must be unchanged, since exports do
        // not touch the song.
        const auto before = lumora::encodeSongFile(window->song(), "春天").bytes;
        services->paths = {path("song.pdf"), path("song.musicxml")};
        window->action(QStringLiteral("存为 PDF 文件..."))->trigger();
        window->action(QStringLiteral("存为 MusicXML 文件..."))->trigger();
        QCOMPARE(services->fileRequests[0].title, QStringLiteral("将歌曲存为PDF文件"));
        QCOMPARE(services->fileRequests[1].title, QStringLiteral("将歌曲存为MusicXML文件"));
        QVERIFY(fileBytes(path("song.pdf")).startsWith("%PDF"));
        const QString xml = QString::fromUtf8(fileBytes(path("song.musicxml")));
        QVERIFY(xml.contains(QStringLiteral("<score-partwise")));
        QVERIFY(xml.contains(QStringLiteral("春天")));  // the title as the box has it

        // No print path is scripted, so the print dialog is cancelled. The next print goes to a
        // PDF file.
        window->action(QStringLiteral("打印..."))->trigger();  // cancelled: nothing printed
        services->printPath = path("printed.pdf");
        window->action(QStringLiteral("打印..."))->trigger();
        QCOMPARE(services->printDialogs, 2);
        QVERIFY(fileBytes(path("printed.pdf")).startsWith("%PDF"));

        // Cancelled in the progress box, an export or a print leaves no file behind.
        services->cancelAt = 0;
        // cancelAt 0 cancels the progress box as it starts. The export and the print after it must
        // leave no file.
        services->paths = {path("cancelled.pdf")};
        window->action(QStringLiteral("存为 PDF 文件..."))->trigger();
        services->printPath = path("cancelled-print.pdf");
        window->action(QStringLiteral("打印..."))->trigger();
        QVERIFY(!QFile::exists(path("cancelled.pdf")));
        QVERIFY(!QFile::exists(path("cancelled-print.pdf")));
        // Every progress box shown, including the cancelled ones, uses the same text.
        QCOMPARE(services->progressTexts, QStringList(4, QStringLiteral("正在输出乐谱……")));

        QVERIFY(services->messages.empty());
        QVERIFY(lumora::encodeSongFile(window->song(), "春天").bytes == before);
        // Exports save no song: the title typed still marks it changed.
        QCOMPARE(window->windowTitle(), QStringLiteral("Lumora---无标题.MUS*"));
    }

    void saveDialogsProposeTheTitle_data() {
        // Rows give the save entry, the title typed, and the name the dialog should propose.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("song") << "存为..."
                              << "春天"
                              << "春天.MUS";
        QTest::newRow("MIDI") << "存为 MID格式文件..."
                              << "春天"
                              << "春天.mid";
        QTest::newRow("WAV") << "存为 WAV 文件..."
                             << "春天"
                             << "春天.wav";
        QTest::newRow("PDF") << "存为 PDF 文件..."
                             << "春天"
                             << "春天.pdf";
        QTest::newRow("MusicXML") << "存为 MusicXML 文件..."
                                  << "春天"
                                  << "春天.musicxml";
        // Spaces around the title are dropped, a slash becomes a dash, and an empty or blank title
        // proposes no name at all.
        QTest::newRow("spaces around the title") << "存为..."
                                                 << "  小星星 "
                                                 << "小星星.MUS";
        QTest::newRow("a slash names no folder") << "存为 PDF 文件..."
                                                 << "A/B"
                                                 << "A-B.pdf";
        QTest::newRow("empty title: no proposal") << "存为..."
                                                  << ""
                                                  << "";
        QTest::newRow("blank title: no proposal") << "存为 MID格式文件..."
                                                  << "  "
                                                  << "";
    }
    void saveDialogsProposeTheTitle() {
        QFETCH(QString, entry);
        QFETCH(QString, title);
        QFETCH(QString, proposed);
        window->GeQuMingCheng->setText(title);
        // No path is scripted, so each request is recorded and then cancelled. The caption stays
        // untitled, with or without the asterisk.
        window->action(entry)->trigger();  // no path scripted: the dialog is cancelled
        QCOMPARE(services->fileRequests.size(), std::size_t{1});
        QCOMPARE(services->fileRequests[0].proposedName, proposed);
        QVERIFY(window->windowTitle().startsWith(QStringLiteral("Lumora---无标题.MUS")));
    }

    void titleBoxTakesOnlyWhatGbkCanWrite() {
        window->GeQuMingCheng->clear();
        // The emoji is dropped while typing, and the characters around it stay.
        typeText(window->GeQuMingCheng, QStringLiteral("歌😀曲"));
        QCOMPARE(window->GeQuMingCheng->text(), QStringLiteral("歌曲"));
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
