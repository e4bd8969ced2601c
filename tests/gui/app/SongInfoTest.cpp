// 歌曲信息... in the 文件 menu: the dialog shows the song's title, subtitle and credits, and
// 确认 writes them into the song as one undo step.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "WindowFixture.h"
#include "gui/app/MusicInfoForm.h"
#include "harmony/DialogDriver.h"

using lumora::SongInfo;

class SongInfoTest : public QObject, public WindowFixture {
    Q_OBJECT

  private:
    // Opens the dialog from the menu, checks what it shows, types into its boxes and closes it.
    void runDialog(const QString& title, const SongInfo& shown, bool confirm,
                   const std::function<void(lumora::music_info_form&)>& typing = {}) {
        lumora::music_info_form& form = *window->musicInfo;
        ModalSteps steps(form, [&] {
            QCOMPARE(form.GequMingCheng->text(), title);
            QCOMPARE(form.songInfo(), shown);
            QCOMPARE(form.Diao_Text->text(), window->Diao_button->text());
            if (typing) {
                typing(form);
            }
            QTest::mouseClick(confirm ? form.Command2 : form.Command1, Qt::LeftButton);
        });
        window->action(QStringLiteral("歌曲信息..."))->trigger();
        QVERIFY(steps.closedByTheSteps());
    }

  private slots:
    void init() { openWindow(); }
    void cleanup() { window.reset(); }

    void confirmedChangesAreOneUndoStep() {
        window->GeQuMingCheng->setText(QStringLiteral("茉莉花"));
        emit window->GeQuMingCheng->editingFinished();  // a step of its own, as when typed
        const SongInfo typed{"江苏民歌", "佚名", "何仿", "编者"};
        runDialog(QStringLiteral("茉莉花"), {}, true, [&](lumora::music_info_form& form) {
            form.GequMingCheng->setText(QStringLiteral("好一朵茉莉花"));
            typeText(form.FuBiaoTi, QStringLiteral("江苏民歌"));
            typeText(form.CiZuoZhe, QStringLiteral("佚名"));
            typeText(form.QuZuoZhe, QStringLiteral("何仿"));
            typeText(form.BianQuZhe, QStringLiteral("  编者 "));  // trimmed
        });
        QCOMPARE(song().Extras.info, typed);
        QCOMPARE(window->GeQuMingCheng->text(), QStringLiteral("好一朵茉莉花"));
        QVERIFY(window->isModified());

        // Reopened, the dialog shows what the song holds.
        runDialog(QStringLiteral("好一朵茉莉花"), typed, false);

        window->action(QStringLiteral("撤销"))->trigger();
        QCOMPARE(song().Extras.info, SongInfo{});
        QCOMPARE(window->GeQuMingCheng->text(), QStringLiteral("茉莉花"));
        window->action(QStringLiteral("重做"))->trigger();
        QCOMPARE(song().Extras.info, typed);
        QCOMPARE(window->GeQuMingCheng->text(), QStringLiteral("好一朵茉莉花"));
    }

    void cancelLeavesTheSongAndItsHistory() {
        const QString title = window->GeQuMingCheng->text();
        const bool couldUndo = window->action(QStringLiteral("撤销"))->isEnabled();
        runDialog(title, {}, false, [](lumora::music_info_form& form) {
            typeText(form.CiZuoZhe, QStringLiteral("佚名"));
            form.GequMingCheng->setText(QStringLiteral("别的"));
        });
        QCOMPARE(song().Extras.info, SongInfo{});
        QCOMPARE(window->GeQuMingCheng->text(), title);
        QCOMPARE(window->action(QStringLiteral("撤销"))->isEnabled(), couldUndo);
        QVERIFY(!window->isModified());
        // What was typed and cancelled is not shown again.
        runDialog(title, {}, false);
    }

    void confirmingWithoutChangesAddsNoStep() {
        const bool couldUndo = window->action(QStringLiteral("撤销"))->isEnabled();
        runDialog(window->GeQuMingCheng->text(), {}, true);
        QCOMPARE(window->action(QStringLiteral("撤销"))->isEnabled(), couldUndo);
        QVERIFY(!window->isModified());
    }
};

QTEST_MAIN(SongInfoTest)
#include "SongInfoTest.moc"
