#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/Song.h"

namespace lumora {

class UiHost;

inline constexpr char kSaveFailedMessage[] = "存盘不成功。请再试一次。";
inline constexpr char kWrongFormatMessage[] = "文件格式不对，不能打开该文件";
inline constexpr char kCannotOpenMessage[] = "不能打开文件。";

struct FileOutcome {
    bool ok = false;
    std::string detail;                 // what went wrong, for a log or the command line
    std::vector<std::string> warnings;  // what a save changed on its way to the file
};

// Writes the song to path, taking the title from the title box's text. Names
// GBK cannot hold whole are written in a stand-in form, their full text kept
// in the song's extras, and the warnings say so. On failure shows the save
// message and leaves the file name and the file on disk as they were.
FileOutcome SaveSong(Song& song, const std::string& path, std::string_view titleBoxText,
                     UiHost& ui);

// Reads the song file at path into song. Nothing changes unless the whole file
// is valid; a refusal shows its message.
FileOutcome OpenSong(Song& song, const std::string& path, UiHost& ui);

}  // namespace lumora
