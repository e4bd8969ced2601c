#pragma once

#include <QPageSize>
#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "view/SheetLayout.h"

class QFileDialog;
class QPrintDialog;
class QProgressDialog;
class QWidget;

namespace lumora {

// What the user chose for the sheets in the print or PDF dialog.
struct SheetChoice {
    SheetChoice() = default;
    SheetChoice(bool drums, const QPageSize& size) : withDrums(drums), pageSize(size) {}

    bool withDrums = false;             // "打印时包括鼓点行"
    QPageSize pageSize{QPageSize::A4};  // the PDF's paper; a printer has its own
    // The song's lines with their boxes: shownByDefault is whether the box is checked. With
    // none offered the sheet shows the lines it shows by itself.
    std::vector<SheetLineChoice> lines;
    int measuresPerSystem = 0;  // 0: automatic
    DigitSize digitSize = DigitSize::Normal;
};

// The sheet's options of a choice: the checked lines, the measures per line, the digit size.
SheetOptions sheetOptionsOf(const SheetChoice& choice);

inline constexpr char kWithDrumsText[] = "打印时包括鼓点行";
inline constexpr char kPaperLabel[] = "纸张：";
inline constexpr char kSheetProgressText[] = "正在输出乐谱……";
inline constexpr char kCancelText[] = "取消";
inline constexpr char kLinesLabel[] = "打印的行：";
inline constexpr char kMeasuresLabel[] = "每行小节数：";
inline constexpr char kAutomaticText[] = "自动";
inline constexpr char kDigitSizeLabel[] = "数字大小：";
inline constexpr std::array<const char*, 3> kDigitSizeTexts = {"小", "中", "大"};

// The sheet's choices added to a print dialog, on a tab of its own; read back with
// readPrintChoice after the dialog was confirmed.
void addSheetChoices(QPrintDialog& dialog, const SheetChoice& choice);
SheetChoice readPrintChoice(const QPrintDialog& dialog);

// The paper, the lines, the measures per line and the digit size added under the file name of
// Qt's own save dialog.
void addSheetChoices(QFileDialog& dialog, const SheetChoice& choice);
SheetChoice readFileChoice(const QFileDialog& dialog);

// A long export or print, page by page, with a "取消" button.
class ProgressBox {
  public:
    virtual ~ProgressBox() = default;
    // Shows that done of total pages are finished; false once the user has cancelled.
    virtual bool step(int done, int total) = 0;
};

// The box shows itself only when the work takes longer than a moment.
std::unique_ptr<ProgressBox> progressDialog(QWidget* parent, const QString& text);

}  // namespace lumora
