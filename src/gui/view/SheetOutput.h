#pragma once

#include <QPageSize>
#include <QString>
#include <functional>

#include "view/SheetLayout.h"

class QPainter;

namespace lumora {

struct Song;

// Printed sheets of a song on Qt's paint devices, engraved for paper: vector symbols, text
// kept as text, no pictures. Everything here needs a QGuiApplication (the fonts) and no screen.

// Told before each page how many pages are done of how many; false stops the work.
using SheetProgress = std::function<bool(int done, int total)>;

// What one print or export is asked for.
struct SheetRequest {
    QPageSize pageSize{QPageSize::A4};  // always portrait
    SheetOptions options;
    SheetProgress progress;
};

enum class SheetOutcome { Done, Failed, Cancelled };

// The song engraved on the paper of a page size, portrait.
SheetLayout layoutSheetFor(const Song& song, const QPageSize& pageSize,
                           const SheetOptions& options);

// Paints pages first..last (from 0) of the sheet onto an open painter whose device has
// dotsPerInch dots to the inch, each page from the device's top-left corner at paper size.
// newPage is called between two pages; when it fails, painting stops with Failed. The
// progress, when set, may cancel before any page.
SheetOutcome paintSheetPages(QPainter& painter, double dotsPerInch, const Song& song,
                             const SheetLayout& sheet, int first, int last,
                             const std::function<bool()>& newPage,
                             const SheetProgress& progress = {});

// The song as a PDF file with the fonts embedded. The file is replaced only when the whole
// document was written: a failure (error says why) or a cancel leaves what was there before.
SheetOutcome writeSheetPdf(const Song& song, const QString& path, const SheetRequest& request,
                           QString& error);

// The song as PNG pictures, one per page, named page-001.png, page-002.png ... in dir (made
// when missing). The pages replace the whole set of an earlier export: its pages after the
// new last one are removed. On a failure (error says why) or a cancel the folder's pages stay
// as they were. pages, when given, receives the number of pages written.
SheetOutcome writeSheetPages(const Song& song, const QString& dir, int dpi,
                             const SheetRequest& request, QString& error, int* pages = nullptr);

// The file name of page `page` (from 1) of writeSheetPages.
QString sheetPageFileName(int page);

}  // namespace lumora
