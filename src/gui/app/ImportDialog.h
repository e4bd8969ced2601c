#pragma once

#include <QDialog>
#include <vector>

#include "gui/app/WindowServices.h"
#include "interchange/ImportedMusic.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QTableWidget;

namespace lumora::gui {

// The parts of the music as the import dialog lists them: name, instrument,
// range in note names, notes struck.
std::vector<ImportPartRow> importPartRows(const ImportedMusic& music);

// 导入 MIDI 文件: the key the song is written in (with the key finder's
// words), and for a file of several parts the melody, picked from a list of
// them, and whether the other parts come as melody lines too.
class ImportDialog : public QDialog {
    Q_OBJECT

  public:
    explicit ImportDialog(const ImportQuestion& question, QWidget* parent = nullptr);

    ImportAnswer answer() const;

    QComboBox* keys;
    QTableWidget* parts = nullptr;  // none when there is no melody to choose
    QCheckBox* allParts = nullptr;
    QPushButton* ok;
    QPushButton* cancel;
};

}  // namespace lumora::gui
