/*
 * Qt Test cases for the song-information form, the splash window, the about window and the
 * language of Qt's own dialog buttons. Each test builds a fresh window. Where the window runs
 * modally, a ModalSteps object is set up first with the steps that act on it while display() or
 * exec() holds it open, and closedByTheSteps() then checks that those steps closed it. Data-driven
 * cases pair a _data slot that lists rows with a test slot that reads each row through QFETCH.
 * labelTexts gathers the text of every label so checks can ask what is shown without knowing which
 * label shows it.
 */
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTranslator>
#include <QtTest>

#include "gui/app/AboutWindow.h"
#include "gui/app/MusicInfoForm.h"
#include "gui/app/QtTranslations.h"
#include "gui/app/SplashWindow.h"
#include "harmony/DialogDriver.h"

namespace lumora {

class AppWindowsTest : public QObject {
    Q_OBJECT

  private slots:
    void songInfoContents();
    void songInfoClosing_data();
    void songInfoClosing();
    void songInfoBoxesTakeOnlyGbk();
    void splashClosesItself();
    void splashClosesOnInput_data();
    void splashClosesOnInput();
    void aboutWindow();
    void qtButtonsSpeakTheLanguageOfTheLocale_data();
    void qtButtonsSpeakTheLanguageOfTheLocale();
};

namespace {

// findChildren searches recursively by default, so labels inside nested layouts and group boxes
// are included; callers only test membership, never order.
QStringList labelTexts(const QWidget& window) {
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        texts << label->text();
    }
    return texts;
}

}  // namespace

// A fresh form must show the default song name, empty author and key boxes, the five time
// signatures in this order with 4/4 chosen, every caption and both buttons.
void AppWindowsTest::songInfoContents() {
    music_info_form form;
    QCOMPARE(form.windowTitle(), QStringLiteral("歌曲信息"));
    QCOMPARE(form.GequMingCheng->text(), QStringLiteral("无标题"));
    QVERIFY(form.CiZuoZhe->text().isEmpty());
    QVERIFY(form.QuZuoZhe->text().isEmpty());
    QVERIFY(form.Diao_Text->text().isEmpty());
    QStringList entries;
    for (int i = 0; i < form.JiePai_Comb->count(); ++i) {
        entries << form.JiePai_Comb->itemText(i);
    }
    QCOMPARE(entries, QStringList({"4/4", "3/4", "2/4", "6/8", "3/8"}));
    QCOMPARE(form.JiePai_Comb->currentText(), QStringLiteral("4/4"));
    const QStringList labels = labelTexts(form);
    // Captions are checked by presence rather than position; the QVERIFY2 message names the
    // caption that is missing.
    for (const char* text : {"歌曲名称：", "副标题：", "词作者：", "曲作者：", "编曲者：", "调：",
                             "节拍：", "速度："}) {
        QVERIFY2(labels.contains(QString::fromUtf8(text)), text);
    }
    QCOMPARE(form.Command2->text(), QStringLiteral("确认"));
    QCOMPARE(form.Command1->text(), QStringLiteral("取消"));
}

// Only the confirm button counts as confirming; Return in a text box, the cancel button and the
// close box all end unconfirmed.
void AppWindowsTest::songInfoClosing_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("确认") << "confirm" << true;
    QTest::newRow("Enter presses 取消") << "enter" << false;
    QTest::newRow("取消") << "cancel" << false;
    QTest::newRow("close box") << "close" << false;
}

void AppWindowsTest::songInfoClosing() {
    QFETCH(QString, how);
    QFETCH(bool, confirmed);

    music_info_form form;
    // Confirmed starts as the opposite of the expected result, so the check after display() proves
    // the form wrote it rather than leaving the starting value.
    form.Confirmed = !confirmed;
    ModalSteps steps(form, [&] {
        // Typing before every kind of close lets the last check show that the typed author
        // survives even when the form is cancelled.
        typeText(form.CiZuoZhe, QStringLiteral("佚名"));
        if (how == "confirm") {
            QTest::mouseClick(form.Command2, Qt::LeftButton);
        } else if (how == "enter") {
            QTest::keyClick(form.CiZuoZhe, Qt::Key_Return);
        } else if (how == "cancel") {
            QTest::mouseClick(form.Command1, Qt::LeftButton);
        } else {
            // close() takes the same route as the title bar's close box.
            form.close();
        }
    });
    // display() returns whether the user confirmed, and the form's Confirmed field must agree with
    // it.
    QCOMPARE(form.display(), confirmed);
    QVERIFY(steps.closedByTheSteps());
    QCOMPARE(form.Confirmed, confirmed);
    QCOMPARE(form.CiZuoZhe->text(), QStringLiteral("佚名"));
}

// The emoji lies outside GBK, so after the insert each of the four boxes must hold only the two
// Chinese characters around it.
void AppWindowsTest::songInfoBoxesTakeOnlyGbk() {
    music_info_form form;
    for (QLineEdit* box : {form.GequMingCheng, form.CiZuoZhe, form.QuZuoZhe, form.Diao_Text}) {
        box->clear();
        box->insert(QStringLiteral("词😀曲"));
        QCOMPARE(box->text(), QStringLiteral("词曲"));
    }
}

// The version may sit inside a longer label, so the label texts are joined and searched as one
// string.
void AppWindowsTest::splashClosesItself() {
    SplashWindow splash;
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    const QStringList labels = labelTexts(splash);
    QVERIFY(labels.contains(QStringLiteral("Lumora")));
    QVERIFY(labels.contains(QStringLiteral("简谱音乐")));
    QVERIFY(labels.join('\n').contains(QStringLiteral(LUMORA_VERSION)));

    // A key closes the first showing at once; shown again, the window waits its
    // full time rather than closing on the earlier showing's timer.
    ModalSteps key(splash, [&] { QTest::keyClick(&splash, Qt::Key_Space); });
    // The key press during the first showing must close the window well before its timer runs out.
    splash.exec();
    QVERIFY(key.closedByTheSteps());
    QElapsedTimer clock;
    clock.start();
    // The second showing runs with no input, so only the show timer can end it.
    splash.exec();
    // kShowTime.count() is compared directly with the milliseconds from QElapsedTimer::elapsed();
    // the failure message prints the measured time.
    QVERIFY2(clock.elapsed() >= SplashWindow::kShowTime.count(),
             qPrintable(QString::number(clock.elapsed())));
    QVERIFY(splash.isHidden());
}

// A lone Shift is included so that a modifier without any other key is also shown to count as
// input.
void AppWindowsTest::splashClosesOnInput_data() {
    QTest::addColumn<QString>("input");
    QTest::newRow("click") << "click";
    QTest::newRow("letter key") << "a";
    QTest::newRow("Esc") << "escape";
    QTest::newRow("Shift alone") << "shift";
}

void AppWindowsTest::splashClosesOnInput() {
    QFETCH(QString, input);

    SplashWindow splash;
    ModalSteps steps(splash, [&] {
        if (input == "click") {
            QTest::mouseClick(&splash, Qt::LeftButton);
        } else if (input == "a") {
            QTest::keyClick(&splash, Qt::Key_A);
        } else if (input == "escape") {
            QTest::keyClick(&splash, Qt::Key_Escape);
        } else {
            QTest::keyClick(&splash, Qt::Key_Shift);
        }
    });
    QElapsedTimer clock;
    clock.start();
    splash.exec();
    QVERIFY(steps.closedByTheSteps());
    // Returning before kShowTime proves that the input closed the window rather than its timer.
    QVERIFY(clock.elapsed() < SplashWindow::kShowTime.count());
}

// The same AboutWindow is shown twice, so it must open again after being closed, once with the OK
// button and once with Return.
void AppWindowsTest::aboutWindow() {
    AboutWindow about;
    QCOMPARE(about.windowTitle(), QStringLiteral("关于"));
    const QString text = labelTexts(about).join('\n');
    QVERIFY(text.contains(QStringLiteral("Lumora")));
    QVERIFY(text.contains(QStringLiteral(LUMORA_VERSION)));
    QVERIFY(text.contains(QStringLiteral("GPL-3.0-or-later")));

    ModalSteps steps(about, [&] { QTest::mouseClick(about.OKButton, Qt::LeftButton); });
    about.display();
    QVERIFY(steps.closedByTheSteps());
    ModalSteps enter(about, [&] { QTest::keyClick(&about, Qt::Key_Return); });
    about.display();
    QVERIFY(enter.closedByTheSteps());
}

// Each row gives a locale, whether a translator should be installed for it, and the captions
// expected on Cancel and Save.
void AppWindowsTest::qtButtonsSpeakTheLanguageOfTheLocale_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("translated");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("zh_CN") << QLocale(QLocale::Chinese, QLocale::China) << true
                           << QStringList{"取消", "保存"};
    // English is Qt's own language: nothing to load.
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << false
                           << QStringList{"Cancel", "Save"};
}

void AppWindowsTest::qtButtonsSpeakTheLanguageOfTheLocale() {
    QFETCH(QLocale, locale);
    QFETCH(bool, translated);
    QFETCH(QStringList, buttons);

    QObject owner;
    QTranslator* translator = gui::installQtTranslations(locale, &owner);
    // A null return means nothing was loaded, which the en_US row requires.
    QCOMPARE(translator != nullptr, translated);
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    // Mnemonic ampersands are removed so that captions compare equal whether or not a translation
    // marks a shortcut letter.
    const QStringList texts = {box.button(QDialogButtonBox::Cancel)->text().remove('&'),
                               box.button(QDialogButtonBox::Save)->text().remove('&')};
    // The translator is removed before the comparison because a failing QCOMPARE returns at once
    // and would otherwise leave the Chinese strings installed for the next row.
    if (translator != nullptr) {
        QCoreApplication::removeTranslator(translator);
    }
    QCOMPARE(texts, buttons);
}

}  // namespace lumora

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(lumora::AppWindowsTest)
#include "AppWindowsTest.moc"
