#pragma once

#include "gui/view/SheetOutput.h"

class QPrinter;

namespace lumora {

struct Song;

// Prints the song's sheets on the printer's paper (portrait), the whole of each page from
// the paper's corner. A page range chosen in the print dialog is honoured. Failed when the
// printer could not be started or stopped partway; on a cancel the print job is aborted and
// a file the printer was writing is removed.
SheetOutcome printSheet(const Song& song, QPrinter& printer, const SheetOptions& options,
                        const SheetProgress& progress = {});

// The number of pages printSheet prints of the whole song on this printer's paper.
int sheetPageCount(const Song& song, const QPrinter& printer, const SheetOptions& options);

}  // namespace lumora
