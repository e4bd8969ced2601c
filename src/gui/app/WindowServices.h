#pragma once

#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include "gui/view/SheetDialogs.h"

class QPrinter;
class QWidget;

namespace lumora::gui {

enum class SaveChangesAnswer { Save, Discard, Cancel };

// What the main window asks of the desktop: message boxes, the file dialogs
// and the browser. The program uses the Qt implementation; tests script the
// answers instead of clicking through modal windows.
class WindowServices {
  public:
    virtual ~WindowServices() = default;

    // A modal box with one OK button.
    virtual void showMessage(const QString& text, const QString& title) = 0;
    // "歌曲已经修改，是否存盘？" with 是, 否 and 取消.
    virtual SaveChangesAnswer askSaveChanges() = 0;
    // The chosen path, or an empty string when the user cancelled.
    virtual QString openFileName(const QString& title, const QString& filter) = 0;
    // proposedName fills the name box at the start; empty proposes nothing.
    virtual QString saveFileName(const QString& title, const QString& filter,
                                 const QString& defaultSuffix, const QString& proposedName) = 0;
    // False when no program on the desktop took the address.
    virtual bool openUrl(const QUrl& url) = 0;
    // Qt's print dialog with the sheet's choices; false when the user cancelled.
    virtual bool choosePrinter(QPrinter& printer, SheetChoice& choice) = 0;
    // The save dialog of a PDF file, with the paper and the sheet's choices under the name.
    virtual QString saveSheetFileName(const QString& title, const QString& filter,
                                      const QString& proposedName, SheetChoice& choice) = 0;
    // A box that shows how far a long print or export has come and lets the user cancel it.
    virtual std::unique_ptr<ProgressBox> showProgress(const QString& text) = 0;
    // The key an imported file is written in, asked when the reader found it from the
    // notes: found says so, fifths (-6..5) is the key offered. The chosen key's fifths, or
    // nothing when the user cancelled the import.
    virtual std::optional<int> chooseImportKey(const QString& found, int fifths) = 0;
};

inline constexpr char kSaveChangesQuestion[] = "歌曲已经修改，是否存盘？";

// The keys the import offers, by fifths, and their names ("1=bE").
inline constexpr int kLowestImportKey = -6;
inline constexpr int kHighestImportKey = 5;
QString importKeyName(int fifths);

// The file name a save dialog proposes for a song with this title: the title
// with the suffix, or nothing for an empty title. A slash would name a
// folder, so it becomes a dash.
QString fileNameFromTitle(const QString& title, const QString& suffix);

class QtWindowServices : public WindowServices {
  public:
    explicit QtWindowServices(QWidget* parent) : parent_(parent) {}

    void showMessage(const QString& text, const QString& title) override;
    SaveChangesAnswer askSaveChanges() override;
    QString openFileName(const QString& title, const QString& filter) override;
    QString saveFileName(const QString& title, const QString& filter, const QString& defaultSuffix,
                         const QString& proposedName) override;
    bool openUrl(const QUrl& url) override;
    bool choosePrinter(QPrinter& printer, SheetChoice& choice) override;
    QString saveSheetFileName(const QString& title, const QString& filter,
                              const QString& proposedName, SheetChoice& choice) override;
    std::unique_ptr<ProgressBox> showProgress(const QString& text) override;
    std::optional<int> chooseImportKey(const QString& found, int fifths) override;

  private:
    QWidget* parent_;
};

}  // namespace lumora::gui
