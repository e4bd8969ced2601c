/*
 * Saves and opens song files by joining the song file encoder and decoder to the disk and the UI.
 * A save first fits the names to the record and encodes the song, then writes the image
 * atomically. An open reads a bounded prefix, decodes and checks it, and only then applies it and
 * refreshes the scroll bar, track grid, header and caption. Every failure goes through refuse,
 * which shows a message and returns the detail.
 */
#include "files/SongFileIO.h"

#include <utility>

#include "files/AtomicFile.h"
#include "files/NamesSection.h"
#include "files/SongFile.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"

namespace lumora {

namespace {

// Larger than any song file can be; what follows a record is never read.
constexpr std::size_t kMaxSongFileBytes = 16u << 20;

// Shows the message under the app title and returns a failed outcome that carries the detail and
// no warnings.
FileOutcome refuse(UiHost& ui, const char* message, std::string detail) {
    ui.showMessage(message, kAppTitle);
    return {false, std::move(detail), {}};
}

}  // namespace

FileOutcome SaveSong(Song& song, const std::string& path, std::string_view titleBoxText,
                     UiHost& ui) {
    // Runs before encodeSongFile so the image holds what it fitted; its warnings are returned only
    // when the write succeeds.
    std::vector<std::string> warnings = fitNamesToRecord(song, titleBoxText);
    EncodedSong encoded = encodeSongFile(song, titleBoxText);
    if (!encoded.error.empty()) {
        return refuse(ui, kSaveFailedMessage, encoded.error);
    }
    std::string error;
    // The file name and caption change only after the write succeeds, so a failed save leaves both
    // as they were.
    if (!writeFileAtomically(path, encoded.bytes, error)) {
        return refuse(ui, kSaveFailedMessage, error);
    }
    song.CurrentFileName = path;
    song.Caption = kCaptionPrefix + path;
    ui.setCaption(song.Caption);
    return {true, {}, std::move(warnings)};
}

FileOutcome OpenSong(Song& song, const std::string& path, UiHost& ui) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    // A file longer than kMaxSongFileBytes is cut to that prefix here rather than refused.
    if (!readFilePrefix(path, kMaxSongFileBytes, bytes, error)) {
        return refuse(ui, kCannotOpenMessage, error);
    }
    DecodedSong decoded = decodeSongFile(bytes);
    switch (decoded.error) {
        case SongFileError::WrongSignature:
            return refuse(ui, kWrongFormatMessage, decoded.detail);
        case SongFileError::Unreadable:
            return refuse(ui, kCannotOpenMessage, decoded.detail);
        case SongFileError::None:
            break;
    }
    // This is the first change to the song, made only after decoding succeeded.
    applySongFile(song, std::move(decoded.contents));
    ui.setScrollMax(song.SongHeader.EndColumn);
    ui.setScrollValue(0);
    ui.fillTrackGrid();
    ui.showSongHeader();
    ui.redraw();
    song.CurrentFileName = path;
    song.Caption = kOpenedCaptionPrefix + path;
    ui.setCaption(song.Caption);
    return {true, {}, {}};
}

}  // namespace lumora
