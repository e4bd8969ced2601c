#pragma once

#include <QPageSize>
#include <QString>
#include <memory>

class QFileDialog;
class QPrintDialog;
class QProgressDialog;
class QWidget;

namespace lumora {

// What the user chose for the sheets in the print or PDF dialog.
struct SheetChoice {
    bool withDrums = false;             // "打印时包括鼓点行"
    QPageSize pageSize{QPageSize::A4};  // the PDF's paper; a printer has its own
};

inline constexpr char kWithDrumsText[] = "打印时包括鼓点行";
inline constexpr char kPaperLabel[] = "纸张：";
inline constexpr char kSheetProgressText[] = "正在输出乐谱……";
inline constexpr char kCancelText[] = "取消";

// The sheet's choices added to a print dialog, on a tab of its own; read back with
// readPrintChoice after the dialog was confirmed.
void addSheetChoices(QPrintDialog& dialog, const SheetChoice& choice);
SheetChoice readPrintChoice(const QPrintDialog& dialog);

// The paper and the drum lines added under the file name of Qt's own save dialog.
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
