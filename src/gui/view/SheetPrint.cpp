/*
 * Prints a song's engraved sheet on a QPrinter. The sheet is laid out on the printer's current
 * paper, both to count pages and to print. printSheet lays out the sheet, narrows the pages to the
 * dialog's range, and paints them with paintSheetPages, starting a new printer page between each
 * two. A cancel aborts the job.
 */
#include "gui/view/SheetPrint.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

namespace lumora {

namespace {

// The paper size only; the layout sets its own margins and orientation.
QPageSize printerPaper(const QPrinter& printer) {
    return printer.pageLayout().pageSize();
}

}  // namespace

// Runs a whole layout just to count its pages, with the paper the printer has at the time of the
// call.
int sheetPageCount(const Song& song, const QPrinter& printer, const SheetOptions& options) {
    return static_cast<int>(layoutSheetFor(song, printerPaper(printer), options).pages.size());
}

SheetOutcome printSheet(const Song& song, QPrinter& printer, const SheetOptions& options,
                        const SheetProgress& progress) {
    // The sheet keeps margins of its own, wider than any printer's unprintable edge.
    printer.setFullPage(true);
    // Portrait is set before the layout, so the paper read next is the portrait one.
    printer.setPageOrientation(QPageLayout::Portrait);
    const SheetLayout sheet = layoutSheetFor(song, printerPaper(printer), options);
    int first = 0;
    int last = static_cast<int>(sheet.pages.size()) - 1;
    // The dialog's page numbers start at 1. From 2 to 5 on a three-page sheet gives first 1 and
    // last min(2, max(1, 4)) = 2. A start past the end, such as from 4 on three pages, makes first
    // greater than last.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage() - 1;
        last = std::min(last, std::max(first, printer.toPage() - 1));
    }
    // Nothing to print: returns before the painter starts, so no job is opened.
    if (first > last) {
        return SheetOutcome::Done;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        return SheetOutcome::Failed;
    }
    const SheetOutcome printed = paintSheetPages(
        painter, printer.resolution(), song, sheet, first, last,
        [&printer] { return printer.newPage(); }, progress);
    // The abort comes before painter.end(), so ending does not finish the job. A PDF file written
    // so far is then deleted.
    if (printed == SheetOutcome::Cancelled) {
        printer.abort();
        painter.end();
        if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
            QFile::remove(printer.outputFileName());
        }
        return printed;
    }
    // A painter that fails to end turns an otherwise finished print into Failed.
    return painter.end() ? printed : SheetOutcome::Failed;
}

}  // namespace lumora
