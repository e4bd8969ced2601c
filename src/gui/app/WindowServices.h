#pragma once

#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

#include "gui/view/SheetDialogs.h"

class QPrinter;
class QWidget;

namespace lumora::gui {

enum class SaveChangesAnswer { Save, Discard, Cancel };

// One part of a MIDI file as the import lists it.
struct ImportPartRow {
    QString name;        // the track's name; empty when it has none
    QString instrument;  // the General MIDI program's name
    QString range;       // lowest and highest note, "C4～G5"
    int notes = 0;
};

// What the import asks before a song is made of a file: the key (the key
// finder's words when it found it from the notes), and for a MIDI file of
// several parts which is the melody and whether the others come too.
struct ImportQuestion {
    QString found;   // the key finder's words, or empty when the file's key stands
    int fifths = 0;  // the key offered
    std::vector<ImportPartRow> parts;  // empty when there is no melody to choose
    int melody = 0;                    // the part offered as the melody
};
struct ImportAnswer {
    int fifths = 0;
    int melody = 0;
    bool allParts = false;
};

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
    // The import's one dialog, asked when the reader found the key from the notes or a
    // MIDI file has several parts: the key (fifths -6..5), the melody and whether all
    // parts come. Nothing when the user cancelled the import.
    virtual std::optional<ImportAnswer> chooseImport(const ImportQuestion& question) = 0;
    // A line of text asked in a small box that offers text at first; nothing
    // when the user cancelled.
    virtual std::optional<QString> askText(const QString& title, const QString& label,
                                           const QString& text) = 0;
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
    std::optional<ImportAnswer> chooseImport(const ImportQuestion& question) override;
    std::optional<QString> askText(const QString& title, const QString& label,
                                   const QString& text) override;

  private:
    QWidget* parent_;
};

}  // namespace lumora::gui
