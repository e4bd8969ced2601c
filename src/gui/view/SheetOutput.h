#pragma once

#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <functional>

#include "view/PageLayout.h"

class QPainter;

namespace lumora {

struct Song;

// Printed sheets of a song on Qt's paint devices. Everything here needs a QGuiApplication
// (the score font and the symbol pictures) and no screen.

// The song laid out on the whole paper of a page layout, portrait or landscape as it says.
SheetLayout layoutSheetFor(const Song& song, const QPageLayout& pageLayout);

// Paints pages first..last (from 0) of the sheet onto an open painter whose device has
// dotsPerInch dots to the inch, each page from the device's top-left corner at paper size.
// newPage is called between two pages; when it fails, painting stops and false comes back.
bool paintSheetPages(QPainter& painter, double dotsPerInch, const Song& song,
                     const SheetLayout& sheet, int first, int last,
                     const std::function<bool()>& newPage);

// The song as a PDF file of vector pages with the score font embedded. The file is replaced
// only when the whole document was written; otherwise error says why and false comes back.
bool writeSheetPdf(const Song& song, const QString& path, const QPageSize& pageSize,
                   QString& error);

// The song as PNG pictures, one per page, named page-001.png, page-002.png ... in dir (made
// when missing). The pages replace the whole set of an earlier export: its pages after the
// new last one are removed. Gives the number of pages written, or -1 with error set and the
// folder's pages as they were.
int writeSheetPages(const Song& song, const QString& dir, int dpi, QString& error,
                    const QPageSize& pageSize = QPageSize(QPageSize::A4));

// The file name of page `page` (from 1) of writeSheetPages.
QString sheetPageFileName(int page);

}  // namespace lumora
