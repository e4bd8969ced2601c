#pragma once

class QPrinter;

namespace lumora {

struct Song;

// Prints the song's sheets on the printer as its page layout sets the paper, the whole of
// each page from the paper's corner. A page range chosen in the print dialog is honoured.
// False when the printer could not be started or stopped partway.
bool printSheet(const Song& song, QPrinter& printer);

// The number of pages printSheet prints of the whole song on this printer's paper, for the
// page range of the print dialog.
int sheetPageCount(const Song& song, const QPrinter& printer);

}  // namespace lumora
