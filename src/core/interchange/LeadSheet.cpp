/*
 * Puts the melody first for buildImportedSong. For a MIDI file with more than one part, it also
 * pools the notes of the other parts to find chords against the melody. Unless the user asked for
 * all parts, it then cuts the music down to the melody, adding warnings about what was left out.
 */
#include "interchange/LeadSheet.h"

#include <string>
#include <vector>

#include "interchange/ChordFinder.h"
#include "interchange/ImportChoices.h"

namespace lumora {

void makeLeadSheet(ImportedMusic& music, const LeadSheetChoice& choice) {
    if (music.parts.empty()) {
        return;
    }
    // An out-of-range melody index falls back to part 0.
    const std::size_t melody = music.melody < music.parts.size() ? music.melody : 0;
    const bool lead = music.origin == ImportedOrigin::Midi;
    if (lead && melody != 0 && !choice.melodyChosen) {
        const std::string& name = music.parts[melody].name;
        music.warnings.push_back("主旋律取自第 " + std::to_string(melody + 1) + " 个声部" +
                                 (name.empty() ? "" : "（" + name + "）") + "。");
    }
    // music.melody is set to 0 to match the part just passed to putPartFirst.
    putPartFirst(music, melody);
    music.melody = 0;
    // Non-MIDI music, or music with one part, keeps its parts and chords.
    if (!lead || music.parts.size() < 2) {
        return;
    }
    std::vector<HeardNote> accompaniment;
    for (std::size_t i = 1; i < music.parts.size(); ++i) {
        const auto& heard = music.parts[i].sounding;
        accompaniment.insert(accompaniment.end(), heard.begin(), heard.end());
    }
    std::vector<ImportedChord> chords =
        findChords(accompaniment, music.parts.front().sounding, music.beatsPerMeasure);
    const bool heard = !chords.empty();
    // Existing chords are replaced only when some were found.
    if (heard) {
        music.chords = std::move(chords);
        music.chordsHeard = true;  // spelled for the final key and played by the builder
    }
    if (choice.allParts) {
        return;
    }
    // The count is taken before the resize; for example, 4 parts give "3".
    const std::string others = std::to_string(music.parts.size() - 1);
    music.parts.resize(1);
    if (!choice.partsShown) {
        music.warnings.push_back(heard ? "其余 " + others +
                                             " 个声部用来判断和弦，没有作为旋律行导入。"
                                       : "其余 " + others + " 个声部没有导入，其中也听不出和弦。");
    }
}

}  // namespace lumora
