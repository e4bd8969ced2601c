/*
 * Changes a line's kind and clears what belonged to its old content: syllables and grace notes are
 * cleared, a new lyrics line gets full-width spaces through EndColumn, and copyHexianLayout lays
 * the line out anew before the UI redraws.
 */
#include "editing/LineProperties.h"

#include "editing/EditContext.h"
#include "editing/MeasureLayout.h"
#include "harmony/HexianLayout.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/UiHost.h"

namespace lumora {

bool isSelectableKind(int line, std::string_view kind) {
    return line >= 2 && line < kLines &&
           (kind == kKindMelody || kind == kKindDrums || kind == kKindLyrics);
}

bool setLineKind(EditContext& ctx, int line, std::string_view kind) {
    if (!isSelectableKind(line, kind)) {
        return false;
    }
    Song& song = ctx.song;
    track& t = song.Tracks[static_cast<std::size_t>(line)];
    t.shuxing = kind;
    song.Extras.syllables[static_cast<std::size_t>(line)].clear();
    // The line's cells are laid out anew; their grace notes go with them.
    song.Extras.graces[static_cast<std::size_t>(line)].clear();
    if (kind == kKindLyrics) {
        t.geci = FullWidthSpaces(song.SongHeader.EndColumn + 1);
    }
    copyHexianLayout(song, line);
    ctx.ui.redraw();
    return true;
}

}  // namespace lumora
