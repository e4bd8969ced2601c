// The sheet's entries of the 文件 menu: 歌曲信息... shows the song's title, subtitle and
// credits, and 确认 writes them into the song as one undo step; 打印... and 存为 PDF 文件...
// offer the song's lines with the generated ones unchecked.
#include <QAction>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <tuple>

#include "WindowFixture.h"
#include "arrangement/ArrangementStyle.h"
#include "editing/EditContext.h"
#include "gui/app/MusicInfoForm.h"
#include "harmony/Accompaniment.h"
#include "harmony/DialogDriver.h"
#include "model/LineKinds.h"
#include "model/UiHost.h"

using lumora::SongInfo;

// Each test slot below works on the window, services and song that WindowFixture provides; init
// and cleanup make every slot start from a newly opened window.
class SheetMenuTest : public QObject, public WindowFixture {
    Q_OBJECT

  private:
    // Opens the dialog from the menu, checks what it shows, types into its boxes and closes it.
    void runDialog(const QString& title, const SongInfo& shown, bool confirm,
                   const std::function<void(lumora::music_info_form&)>& typing = {}) {
        // The dialog is the window's own form object, reused on each opening, so what a second
        // opening shows depends on what the window loads into it, not on what was last typed.
        lumora::music_info_form& form = *window->musicInfo;
        // The checks and clicks are set up before the menu entry is triggered, because triggering
        // opens the modal dialog.
        ModalSteps steps(form, [&] {
            QCOMPARE(form.GequMingCheng->text(), title);
            QCOMPARE(form.songInfo(), shown);
            // The key box must mirror the text of the main window's key button.
            QCOMPARE(form.Diao_Text->text(), window->Diao_button->text());
            if (typing) {
                typing(form);
            }
            // Command2 confirms and Command1 cancels, as the confirm flag chooses.
            QTest::mouseClick(confirm ? form.Command2 : form.Command1, Qt::LeftButton);
        });
        window->action(QStringLiteral("歌曲信息..."))->trigger();
        // Fails when the dialog never opened or was closed by something other than the click
        // above.
        QVERIFY(steps.closedByTheSteps());
    }

  private slots:
    void init() { openWindow(); }
    void cleanup() { window.reset(); }

    void confirmedChangesAreOneUndoStep() {
        window->GeQuMingCheng->setText(QStringLiteral("茉莉花"));
        // Committing this title as its own step means that undoing the dialog's step must bring
        // back 茉莉花, not an earlier title.
        emit window->GeQuMingCheng->editingFinished();  // a step of its own, as when typed
        const SongInfo typed{"江苏民歌", "佚名", "何仿", "编者"};
        runDialog(QStringLiteral("茉莉花"), {}, true, [&](lumora::music_info_form& form) {
            form.GequMingCheng->setText(QStringLiteral("好一朵茉莉花"));
            typeText(form.FuBiaoTi, QStringLiteral("江苏民歌"));
            typeText(form.CiZuoZhe, QStringLiteral("佚名"));
            typeText(form.QuZuoZhe, QStringLiteral("何仿"));
            // The spaces typed around 编者 are absent from typed, so the stored credit must be
            // trimmed.
            typeText(form.BianQuZhe, QStringLiteral("  编者 "));  // trimmed
        });
        QCOMPARE(song().Extras.info, typed);
        QCOMPARE(window->GeQuMingCheng->text(), QStringLiteral("好一朵茉莉花"));
        QVERIFY(window->isModified());

        // Reopened, the dialog shows what the song holds.
        runDialog(QStringLiteral("好一朵茉莉花"), typed, false);

        // A single 撤销 must clear the credits and restore the old title together, which shows the
        // dialog's changes went in as one step.
        window->action(QStringLiteral("撤销"))->trigger();
        QCOMPARE(song().Extras.info, SongInfo{});
        QCOMPARE(window->GeQuMingCheng->text(), QStringLiteral("茉莉花"));
        window->action(QStringLiteral("重做"))->trigger();
        QCOMPARE(song().Extras.info, typed);
        QCOMPARE(window->GeQuMingCheng->text(), QStringLiteral("好一朵茉莉花"));
    }

    void cancelLeavesTheSongAndItsHistory() {
        const QString title = window->GeQuMingCheng->text();
        // Whether undo was possible is recorded first, so the check holds whether or not the fresh
        // song already has history.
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

    // Confirming values identical to the song's must neither enable undo nor mark the window
    // modified.
    void confirmingWithoutChangesAddsNoStep() {
        const bool couldUndo = window->action(QStringLiteral("撤销"))->isEnabled();
        runDialog(window->GeQuMingCheng->text(), {}, true);
        QCOMPARE(window->action(QStringLiteral("撤销"))->isEnabled(), couldUndo);
        QVERIFY(!window->isModified());
    }

    void theSheetDialogsOfferTheLinesWithGeneratedOnesOff() {
        // Two melodies (the second on line 6, so that the sheets name their rows), drums on
        // line 3, the automatic bass on line 4 and a style's strings on 5.
        lumora::RecordingUiHost ui;
        // The context binds the song, the window's playback and a UI host that records instead of
        // showing anything, so the notes below are written through the editing code.
        lumora::EditContext ctx{song(), window->playback(), ui};
        lumora::Song& s = song();
        s.Tracks[1].writeYin(ctx, static_cast<std::int16_t>(s.SongHeader.EndColumn + 1), 0, 0);
        s.Tracks[1].writeYin(ctx, 1, 6, 0);
        s.Tracks[3].shuxing = lumora::kKindDrums;
        s.ScoreGrid.attr(1, 3) = 5;
        // The bass and style lines get the names the generated lines use, while their kind is set
        // to melody, so the dialogs must tell them apart by name alone.
        for (const auto& [line, name, program] : {std::tuple{4, lumora::kBassLineName, 33},
                                                  std::tuple{5, lumora::kStyleLineName, 48}}) {
            lumora::track& t = s.Tracks[static_cast<std::size_t>(line)];
            t.shuxing = lumora::kKindMelody;
            t.name = name;
            t.yueqi_bianhao = static_cast<std::int16_t>(program);
            s.ScoreGrid.note(1, line) = 4;
        }
        s.Tracks[6].shuxing = lumora::kKindMelody;
        s.Tracks[6].name = "副旋律";
        s.ScoreGrid.note(1, 6) = 5;

        QTemporaryDir dir;
        const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
        // A non-empty printPath makes choosePrinter confirm with PDF output to this file; paths
        // holds the one answer for the PDF save dialog.
        services->printPath = printed;
        services->paths = {dir.filePath(QStringLiteral("saved.pdf"))};
        // Each dialog's choice is returned unchanged, as by a user who only confirms.
        services->keepOfferedChoice = true;
        window->action(QStringLiteral("打印..."))->trigger();
        window->action(QStringLiteral("存为 PDF 文件..."))->trigger();
        // One offer comes from the print dialog and one from the PDF dialog; any extra or missing
        // dialog fails here.
        QCOMPARE(services->offeredChoices.size(), std::size_t{2});
        for (const lumora::SheetChoice& offered : services->offeredChoices) {
            QStringList shown;
            QStringList hidden;
            for (const lumora::SheetLineChoice& line : offered.lines) {
                (line.shownByDefault ? shown : hidden) << QString::fromStdString(line.name);
            }
            QCOMPARE(shown, QStringList({"主旋律", "副旋律"}));
            QCOMPARE(hidden, QStringList({"打击乐器", "低音", "弦乐"}));
        }

        // Confirmed as offered, the sheets leave the unchecked lines out.
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        // The offer checks above have already passed; without the reader only the PDF text checks
        // are skipped.
        if (pdftotext.isEmpty()) {
            QSKIP("pdftotext (poppler-utils) is needed to read the printed sheet");
        }
        for (const QString& pdf : {printed, dir.filePath(QStringLiteral("saved.pdf"))}) {
            QProcess reader;
            reader.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                     QStringLiteral("-")});
            // A reader still running after 30 seconds fails the test rather than hanging it.
            QVERIFY(reader.waitForFinished(30000));
            const QString text = QString::fromUtf8(reader.readAllStandardOutput());
            for (const QString& kept : {QStringLiteral("主旋律"), QStringLiteral("副旋律")}) {
                QVERIFY2(text.contains(kept), qPrintable(text));
            }
            // Each listed name must be absent from both PDFs; the failure message names the one
            // that was found.
            for (const char* left :
                 {"低音", "弦乐", "打击乐器", "自动配置低声部", "配器风格声部"}) {
                QVERIFY2(!text.contains(QString::fromUtf8(left)), left);
            }
        }
    }
};

// QTEST_MAIN creates the application and runs every private slot in turn, with init before and
// cleanup after each.
QTEST_MAIN(SheetMenuTest)
#include "SheetMenuTest.moc"
