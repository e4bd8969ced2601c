#pragma once

#include <string>
#include <vector>

namespace lumora {

struct EditContext;
struct ImportedMusic;

// How many measures the music's marks reach into: one past the last marked
// measure, 0 for none (a marked measure of rests at the end is kept).
int measuresMarked(const ImportedMusic& music, int measureUnits);

// Gives the song laid out from the music (its first measure padded to a whole
// one) the music's structure: the first measure becomes the pickup it is in
// the source, and each measure gets the marks of the source measures that
// begin in it. A pickup whose length a song cannot hold stays padded with
// rests, with a warning.
void applyImportedStructure(EditContext& ctx, const ImportedMusic& music, int measureUnits,
                            std::vector<std::string>& warnings);

}  // namespace lumora
