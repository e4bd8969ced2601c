#pragma once

#include <string>
#include <vector>

namespace lumora {

struct EditContext;
struct ImportedMusic;

// How many measures the music's marks reach into: one past the last marked
// measure, 0 for none (a marked measure of rests at the end is kept).
int measuresMarked(const ImportedMusic& music, int measureUnits);

// Makes the first measure of the new, empty song a pickup of `units`, ready
// for its notes; false with a warning when a song cannot hold a pickup of that
// length (the music is then padded in front with rests to a whole measure).
bool startWithPickup(EditContext& ctx, int units, std::vector<std::string>& warnings);

// Gives the song laid out from the music the music's marks: each measure gets
// the marks of the source measures that begin in it.
void applyImportedStructure(EditContext& ctx, const ImportedMusic& music, int measureUnits);

}  // namespace lumora
