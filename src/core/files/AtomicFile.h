#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace lumora {

// How writeFileAtomically holds the new contents until they take the target's place.
enum class TemporaryKind {
    // A file without a name (O_TMPFILE) where the file system has them, else a named one.
    Unnamed,
    // Always a named file, from its first byte.
    Named,
};

// Writes bytes to path so that path holds either its old contents or all of the new ones: a
// temporary file in a staging folder (below) in the target's folder is written, flushed to
// disk and renamed over it.
//
// What the user named is what gets written: when path is a symbolic link, the file it points
// to is replaced and the link stays. A file that existed keeps its permissions and, where
// the saver may give it, its owner; a new file gets 0666 less the umask, as a plain open
// would. Temporary names are short whatever the length of the target's name. A file with
// several hard links is replaced under the name written to only: its other names keep the
// old contents, as with any save that renames.
//
// A character device or a pipe (/dev/null, /dev/stdout, a FIFO) is no file to replace: the
// bytes are written into it as into a stream, and a reader gone away fails the write. A socket
// or a block device is refused.
//
// A save killed midway leaves nothing that stays: its staging folder is removed by the next
// write into the same folder. On failure nothing is left behind and error says why.
bool writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         std::string& error, TemporaryKind kind = TemporaryKind::Unnamed);

// For writers that make their file by name themselves: write is given a path inside a private
// folder in the target's folder, and what it leaves there takes path's place as in
// writeFileAtomically. Where write's error names the staged path, it names path instead. For
// a device or a pipe the private folder is made among the temporary files (TMPDIR, /tmp).
bool writeFileThrough(
    const std::string& path,
    const std::function<bool(const std::string& stagedPath, std::string& error)>& write,
    std::string& error);

// A private folder (.lumora-XXXXXX.tmp, mode 01700, locked while in use, marked as ours)
// inside a folder, where a set of files is written before any of them takes the place of a
// file of the same name. Whatever is still in it when it goes out of scope is removed with
// it; a killed process's folder is removed by the next write into the same folder. Nothing
// else is ever removed there: not a user's file or folder of the same name pattern, nor a
// copy of one of ours.
class StagingFolder {
  public:
    StagingFolder() = default;
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    ~StagingFolder();

    // Makes the private folder inside dir.
    bool create(const std::string& dir, std::string& error);
    const std::string& path() const { return path_; }
    // The folder, open, for files made in it by descriptor.
    int fd() const { return fd_; }

    // A new file called name in the private folder holding bytes.
    bool write(const std::string& name, std::span<const std::uint8_t> bytes, std::string& error);

    // Flushes the file called name of the private folder and renames it over target (in the
    // same file system), following a link and keeping permissions as writeFileAtomically does;
    // into a device or a pipe it is copied.
    bool moveInto(const std::string& name, const std::string& target, std::string& error);

    // The files `names` of the private folder take the places of the files of the same names
    // in the folder it was made in, and the files `retired` leave it, as one change: on
    // failure every file is back as it was and error says why; after a kill the next
    // StagingFolder made there puts them back. A folder under one of the names refuses the
    // change. beforeMove, when set, is told each move's number and may fail it (for tests).
    bool replaceSet(const std::vector<std::string>& names, const std::vector<std::string>& retired,
                    std::string& error,
                    const std::function<bool(std::size_t step)>& beforeMove = {});

  private:
    int parentFd_ = -1;
    int fd_ = -1;
    std::string name_;
    std::string path_;
};

// Reads at most maxBytes from the start of the file.
bool readFilePrefix(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out,
                    std::string& error);

}  // namespace lumora
