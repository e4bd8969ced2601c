/*
 * Each method builds a modal Qt dialog parented to the window, runs it with exec, and turns a
 * cancel into an empty string, nullopt or false. The two sheet dialogs carry a SheetChoice in
 * through addSheetChoices and back out through readPrintChoice or readFileChoice.
 */
#include "gui/app/WindowServices.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include "gui/app/ImportDialog.h"
#include "interchange/KeyFinder.h"

namespace lumora::gui {

QString importKeyName(int fifths) {
    return QString::fromStdString(keyName(KeyGuess{fifths, false}));
}

// Only forward slashes change: "  My/Song " with "wav" gives "My-Song.wav"; a blank title gives an
// empty name, so the dialog proposes none.
QString fileNameFromTitle(const QString& title, const QString& suffix) {
    QString name = title.trimmed();
    if (name.isEmpty()) {
        return {};
    }
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    return name + QLatin1Char('.') + suffix;
}

void QtWindowServices::showMessage(const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent_);
    box.exec();
}

// ok, not the text, tells OK from Cancel: OK on an empty box returns an empty string, Cancel
// returns nullopt.
std::optional<QString> QtWindowServices::askText(const QString& title, const QString& label,
                                                 const QString& text) {
    bool ok = false;
    const QString answer =
        QInputDialog::getText(parent_, title, label, QLineEdit::Normal, text, &ok);
    if (!ok) {
        return std::nullopt;
    }
    return answer;
}

std::optional<ImportAnswer> QtWindowServices::chooseImport(const ImportQuestion& question) {
    ImportDialog dialog(question, parent_);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.answer();
}

// Escape and closing the box count as the 取消 button; any click that is neither 是 nor 否 gives
// Cancel.
SaveChangesAnswer QtWindowServices::askSaveChanges() {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Lumora"),
                    QString::fromUtf8(kSaveChangesQuestion), QMessageBox::NoButton, parent_);
    QPushButton* yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
    QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yes) {
        return SaveChangesAnswer::Save;
    }
    return box.clickedButton() == no ? SaveChangesAnswer::Discard : SaveChangesAnswer::Cancel;
}

QString QtWindowServices::openFileName(const QString& title, const QString& filter) {
    QFileDialog dialog(parent_, title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile allows one file that already exists; the empty-list check still guards the
    // first-file read below.
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

QString QtWindowServices::saveFileName(const QString& title, const QString& filter,
                                       const QString& defaultSuffix, const QString& proposedName) {
    QFileDialog dialog(parent_, title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    // An empty proposedName leaves the name box as the dialog starts it.
    if (!proposedName.isEmpty()) {
        dialog.selectFile(proposedName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

bool QtWindowServices::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool QtWindowServices::choosePrinter(QPrinter& printer, SheetChoice& choice) {
    QPrintDialog dialog(&printer, parent_);
    addSheetChoices(dialog, choice);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    // The paper chosen before the dialog is put back over what readPrintChoice returns, so the
    // print dialog never changes choice.pageSize.
    const QPageSize paper = choice.pageSize;
    choice = readPrintChoice(dialog);
    choice.pageSize = paper;
    return true;
}

QString QtWindowServices::saveSheetFileName(const QString& title, const QString& filter,
                                            const QString& proposedName, SheetChoice& choice) {
    QFileDialog dialog(parent_, title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    addSheetChoices(dialog, choice);
    if (!proposedName.isEmpty()) {
        dialog.selectFile(proposedName);
    }
    // On cancel choice is left exactly as passed in.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    // Here the whole choice is replaced by what readFileChoice reads, with no field kept from
    // before.
    choice = readFileChoice(dialog);
    return dialog.selectedFiles().constFirst();
}

std::unique_ptr<ProgressBox> QtWindowServices::showProgress(const QString& text) {
    // The caller owns the box returned by progressDialog.
    return progressDialog(parent_, text);
}

}  // namespace lumora::gui
