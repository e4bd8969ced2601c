/*
 * Provides the --lyrics-flow option of the edit command. Its parser checks the argument when the
 * command line is read. It returns an operation that, applied to an EditContext, finds the measure
 * in the song as it then is and flows the words from there.
 */
#include "cli/LyricsOperations.h"

#include <array>
#include <iostream>

#include "cli/Command.h"
#include "editing/EditContext.h"
#include "editing/LyricsFlowCommand.h"
#include "model/Song.h"
#include "model/Utf8.h"
#include "score/SongReading.h"

namespace lumora::cli {

namespace {

// LINE:M:TEXT; the text may hold colons of its own.
MarkOperation parseLyricsFlow(const std::string& arg) {
    const std::size_t first = arg.find(':');
    const std::size_t second = first == std::string::npos ? first : arg.find(':', first + 1);
    if (second == std::string::npos) {
        throw UsageError{"'" + arg + "' needs LINE:M:TEXT"};
    }
    const int line = parseNumber(arg.substr(0, first), 0, kLines - 1, "a line number");
    const int measure = parseNumber(arg.substr(first + 1, second - first - 1), 0, kColumns,
                                    "a measure number (a pickup is 0, then from 1)");
    const auto text = fromUtf8(arg.substr(second + 1));
    if (!text) {
        throw UsageError{"the lyrics are no UTF-8 text"};
    }
    return [line, measure, words = *text](EditContext& ctx) {
        const SongReading reading = readSong(ctx.song);
        // With a pickup, measure 0 is the pickup at index 0. Without one, measure 1 is index 0, so
        // measure 0 gives -1 and only a warning.
        const int index = measure - (reading.hasPickup ? 0 : 1);
        if (index < 0 || index >= static_cast<int>(reading.measures.size())) {
            std::cerr << "lumora-cli edit: the song has no measure " << measure << '\n';
            return;
        }
        // openBar + 1 is the first column after the measure's opening bar.
        flowLyrics(ctx, line, reading.measures[static_cast<std::size_t>(index)].openBar + 1, words);
    };
}

constexpr auto kOptions = std::to_array<MarkOption>({
    {"--lyrics-flow", "LINE:M:TEXT",
     "flow TEXT into lyrics line LINE, a syllable under each note from the first note of measure "
     "M on (a Chinese character or a word part between spaces and hyphens; '_' holds a "
     "syllable over the next note, a space skips one)",
     parseLyricsFlow},
});

}  // namespace

std::span<const MarkOption> lyricsOptions() {
    return kOptions;
}

}  // namespace lumora::cli
