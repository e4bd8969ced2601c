#include "files/StagedSet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace lumora {

namespace {

// The journal's name and the prefix under which an old file waits; neither is a page's name.
constexpr char kJournalName[] = ".journal";
constexpr std::string_view kKeptPrefix = ".was-";

enum class Change : char {
    Added = 'n',     // a new file where there was none
    Replaced = 'r',  // a new file over an old one, which is kept until the end
    Retired = 'x',   // an old file taken out
};

struct Entry {
    Change change;
    std::string name;
};

std::string keptName(const std::string& name) {
    return std::string(kKeptPrefix) + name;
}

bool present(int folderFd, const std::string& name) {
    struct stat st {};
    return ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string journalText(const std::vector<Entry>& entries) {
    std::string text;
    for (const Entry& e : entries) {
        text += static_cast<char>(e.change);
        text += ' ';
        text += e.name;
        text += '\n';
    }
    return text;
}

// The entries of a journal; a line a kill cut short is left out (no move had begun then).
std::vector<Entry> parseJournal(std::string_view text) {
    std::vector<Entry> entries;
    while (true) {
        const auto end = text.find('\n');
        if (end == std::string_view::npos) {
            break;
        }
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (line.size() < 3 || line[1] != ' ' || line.find('/') != std::string_view::npos) {
            continue;
        }
        const char c = line[0];
        if (c == 'n' || c == 'r' || c == 'x') {
            entries.push_back({static_cast<Change>(c), std::string(line.substr(2))});
        }
    }
    return entries;
}

// Last move first: a new file goes back to the staging folder, an old one to its place.
void rollBack(int dirFd, int folderFd, const std::vector<Entry>& entries) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const Entry& e = *it;
        if (e.change != Change::Retired && !present(folderFd, e.name)) {
            ::renameat(dirFd, e.name.c_str(), folderFd, e.name.c_str());
        }
        const std::string kept = keptName(e.name);
        if (e.change != Change::Added && present(folderFd, kept)) {
            ::renameat(folderFd, kept.c_str(), dirFd, e.name.c_str());
        }
    }
    ::fsync(dirFd);
    ::fsync(folderFd);
    ::unlinkat(folderFd, kJournalName, 0);
}

// What stands under name in the folder: nothing (Added), a file or a link (Replaced), or
// something no page may replace (nothing returned, error set).
bool entryFor(int dirFd, const std::string& dir, const std::string& name, Change whenPresent,
              std::vector<Entry>& entries, std::string& error) {
    const std::string shown = dir + "/" + name;
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
            error = "cannot replace " + shown + ": " + std::strerror(errno);
            return false;
        }
        if (whenPresent == Change::Replaced) {
            entries.push_back({Change::Added, name});
        }
        return true;
    }
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        error = "cannot replace " + shown + ": " +
                (S_ISDIR(st.st_mode) ? "a folder is in the way" : "it is not a file");
        return false;
    }
    entries.push_back({whenPresent, name});
    return true;
}

}  // namespace

bool replaceStagedSet(int dirFd, int folderFd, const std::string& dir,
                      const std::vector<std::string>& names,
                      const std::vector<std::string>& retired, std::string& error,
                      const StagedSetStep& beforeMove) {
    std::vector<Entry> entries;
    for (const std::string& name : names) {
        if (!entryFor(dirFd, dir, name, Change::Replaced, entries, error)) {
            return false;
        }
        // Each new file is on disk before anything of the old set moves.
        const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat old {};
        if (fd >= 0 && entries.back().change == Change::Replaced &&
            ::fstatat(dirFd, name.c_str(), &old, 0) == 0 && S_ISREG(old.st_mode)) {
            ::fchmod(fd, old.st_mode & 07777);  // a page keeps the permissions it had
        }
        const bool flushed = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
        if (!flushed) {
            error = "cannot flush " + dir + "/" + name + ": " + std::strerror(errno);
            return false;
        }
    }
    for (const std::string& name : retired) {
        if (!entryFor(dirFd, dir, name, Change::Retired, entries, error)) {
            return false;
        }
    }

    const int journal = ::openat(folderFd, kJournalName,
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const bool written =
        journal >= 0 && writeAll(journal, journalText(entries)) && ::fsync(journal) == 0;
    if (journal >= 0) {
        ::close(journal);
    }
    if (!written || ::fsync(folderFd) != 0) {
        error = "cannot replace the pages in " + dir + ": " + std::strerror(errno);
        ::unlinkat(folderFd, kJournalName, 0);
        return false;
    }

    for (std::size_t step = 0; step < entries.size(); ++step) {
        const Entry& e = entries[step];
        const std::string shown = dir + "/" + e.name;
        bool moved = !beforeMove || beforeMove(step);
        if (!moved) {
            errno = EINTR;
        }
        if (moved && e.change != Change::Added) {
            moved = ::renameat(dirFd, e.name.c_str(), folderFd, keptName(e.name).c_str()) == 0;
        }
        if (moved && e.change != Change::Retired) {
            moved = ::renameat(folderFd, e.name.c_str(), dirFd, e.name.c_str()) == 0;
        }
        if (!moved) {
            error = (e.change == Change::Retired ? "cannot remove " : "cannot replace ") + shown +
                    ": " + std::strerror(errno);
            rollBack(dirFd, folderFd, entries);
            return false;
        }
    }
    // The new set is durable before the journal goes; without the journal the old files
    // left in the staging folder go with it.
    ::fsync(dirFd);
    ::fsync(folderFd);
    ::unlinkat(folderFd, kJournalName, 0);
    ::fsync(folderFd);
    return true;
}

void rollBackStagedSet(int dirFd, int folderFd) {
    const int journal = ::openat(folderFd, kJournalName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (journal < 0) {
        return;
    }
    std::string text;
    std::array<char, 4096> chunk{};
    ssize_t n = 0;
    while ((n = ::read(journal, chunk.data(), chunk.size())) > 0) {
        text.append(chunk.data(), static_cast<std::size_t>(n));
    }
    ::close(journal);
    rollBack(dirFd, folderFd, parseJournal(text));
}

}  // namespace lumora
