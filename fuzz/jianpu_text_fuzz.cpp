// Feeds arbitrary text to the jianpu entry, as a user may type or paste
// anything. A text the reader accepts is written by the note writer without a
// refusal, into a song that stays whole, and the written measures read back as
// the text the entry showed.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "editing/EditContext.h"
#include "editing/MeasureClipboard.h"
#include "editing/MeasureEdit.h"
#include "editing/TextEntry.h"
#include "model/Song.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"
#include "playback/PlaybackState.h"

namespace {

void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "typed jianpu: %s\n", what);
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    // The first byte chooses the time signature; the rest is the text.
    const auto time = static_cast<std::int16_t>(data[0] % 3);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    lumora::Song song;
    lumora::PlaybackState playback;
    lumora::RecordingUiHost ui;
    lumora::NewSong(song, lumora::NewSongChoice{.title = "t", .JiePai = time, .Diao = 3}, ui);
    lumora::EditContext ctx{song, playback, ui};
    const lumora::TextPreview shown = lumora::previewJianpuText(song, 0, text);
    const lumora::TextPreview written =
        lumora::writeJianpuText(ctx, lumora::kMainMelodyLine, 0, text);
    require(shown.ok() == written.ok(), "the preview and the write disagree");
    if (!written.ok()) {
        require(lumora::measureCount(song) == 0, "a refused text changed the song");
        return 0;
    }
    require(ui.messages.empty(), "the note writer refused a text the reader accepted");
    const int measures = written.lastNumber - written.firstNumber + 1;
    require(lumora::measureCount(song) == measures, "not every measure was written");
    const auto block = lumora::copyMeasures(song, {1, measures});
    require(block.has_value() && lumora::jianpuText(*block) == shown.text,
            "the written measures read otherwise than shown");
    return 0;
}
