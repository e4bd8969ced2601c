#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace lumora {

// A set of files (the pages of an export) that takes the place of an earlier set in one
// change. The new files wait in a staging folder beside the set's folder; before the first
// move a journal there names every file of the change, and each old file is kept in the
// staging folder until the last new one is in place. A failure moves everything back; a
// kill leaves the journal, from which the next writer into the folder rolls the change
// back before it starts (see rollBackStagedSet).

// Told before move `step` (from 0) of a change; false fails the change there.
using StagedSetStep = std::function<bool(std::size_t step)>;

// Moves the files `names` of the staging folder (open as folderFd) into the folder dirFd
// (displayed as dir in errors), replacing files of the same names, and takes the files
// `retired` out of it. Either all of that happens, or on failure nothing has and error
// says why. Anything but a file or a link under one of the names refuses the change
// before anything moves.
bool replaceStagedSet(int dirFd, int folderFd, const std::string& dir,
                      const std::vector<std::string>& names,
                      const std::vector<std::string>& retired, std::string& error,
                      const StagedSetStep& beforeMove = {});

// Puts back what a change of a killed writer had moved, as its journal in the staging
// folder (folderFd, locked) tells; nothing when the folder holds no journal, as after a
// change that was finished.
void rollBackStagedSet(int dirFd, int folderFd);

}  // namespace lumora
