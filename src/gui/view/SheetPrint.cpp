#include "gui/view/SheetPrint.h"

#include <QPainter>
#include <QPrinter>
#include <algorithm>

#include "gui/view/SheetOutput.h"

namespace lumora {

int sheetPageCount(const Song& song, const QPrinter& printer) {
    return static_cast<int>(layoutSheetFor(song, printer.pageLayout()).pages.size());
}

bool printSheet(const Song& song, QPrinter& printer) {
    // The sheet keeps margins of its own, wider than any printer's unprintable edge.
    printer.setFullPage(true);
    const SheetLayout sheet = layoutSheetFor(song, printer.pageLayout());
    int first = 0;
    int last = static_cast<int>(sheet.pages.size()) - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage() - 1;
        last = std::min(last, std::max(first, printer.toPage() - 1));
    }
    if (first > last) {
        return true;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    const bool printed = paintSheetPages(painter, printer.resolution(), song, sheet, first, last,
                                         [&printer] { return printer.newPage(); });
    return painter.end() && printed;
}

}  // namespace lumora
