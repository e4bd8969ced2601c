#include "files/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "files/StagedSet.h"

namespace lumora {

namespace {

std::string describe(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Closes the descriptor it holds when it goes out of scope.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// Temporary names are .lumora-XXXXXX.tmp: short, hidden, and never a name a user would pick.
constexpr std::string_view kTempPrefix = ".lumora-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempLetters = 6;
constexpr std::string_view kAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

bool isTemporaryName(std::string_view name) {
    if (name.size() != kTempPrefix.size() + kTempLetters + kTempSuffix.size() ||
        !name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix)) {
        return false;
    }
    const std::string_view letters = name.substr(kTempPrefix.size(), kTempLetters);
    return letters.find_first_not_of(kAlphabet) == std::string_view::npos;
}

class TemporaryNames {
  public:
    TemporaryNames() : random_(std::random_device{}()) {}
    std::string next() {
        std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
        std::string name(kTempPrefix);
        for (std::size_t i = 0; i < kTempLetters; ++i) {
            name += kAlphabet[pick(random_)];
        }
        name += kTempSuffix;
        return name;
    }

  private:
    std::mt19937 random_;
};

constexpr int kAttempts = 100;

// The file a write to path lands in: the end of the chain of symbolic links that path may
// be. The folders on the way are left to the kernel. Empty, with errno set, for a loop.
std::optional<std::string> followLinks(std::string path) {
    constexpr int kMaxLinks = 40;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return path;
        }
        std::array<char, PATH_MAX> buffer{};
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) {
            errno = n < 0 ? errno : ENAMETOOLONG;
            return std::nullopt;
        }
        const std::string link(buffer.data(), static_cast<std::size_t>(n));
        path = link.front() == '/' ? link : folderOf(path) + "/" + link;
    }
    errno = ELOOP;
    return std::nullopt;
}

// A staging folder is made with a mode users do not give their folders, and holds a mark
// whose text names the folder and its inode: neither a user's folder of the same name nor a
// copy of one of ours passes for ours.
constexpr mode_t kStagingMode = S_ISVTX | S_IRWXU;
constexpr char kMarkName[] = ".lumora-staging";

std::string markText(std::string_view name, ino_t inode) {
    return "Lumora staging folder " + std::string(name) + " " + std::to_string(inode) + "\n";
}

// The mark's text, empty when there is none; nullopt when what bears its name is no file.
std::optional<std::string> markOf(int folderFd) {
    const FileDescriptor mark(
        ::openat(folderFd, kMarkName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!mark) {
        return errno == ENOENT ? std::optional<std::string>("") : std::nullopt;
    }
    if (::fstat(mark.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    std::array<char, 256> text{};
    const ssize_t n = ::read(mark.get(), text.data(), text.size());
    if (n < 0) {
        return std::nullopt;
    }
    return std::string(text.data(), static_cast<std::size_t>(n));
}

// Whether the folder holds anything but the mark.
bool holdsMoreThanTheMark(int folderFd) {
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (listing == nullptr) {
        if (listFd >= 0) {
            ::close(listFd);
        }
        return true;
    }
    bool more = false;
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0 &&
            std::strcmp(entry->d_name, kMarkName) != 0) {
            more = true;
            break;
        }
    }
    ::closedir(listing);
    return more;
}

// A staging folder of ours carries its whole mark; one whose writer was killed while making
// it holds nothing but the beginning of the mark, or not even that.
bool isMarkedOurs(int folderFd, std::string_view name, const struct stat& folder) {
    const std::optional<std::string> mark = markOf(folderFd);
    if (!mark) {
        return false;
    }
    const std::string expected = markText(name, folder.st_ino);
    return *mark == expected || (expected.starts_with(*mark) && !holdsMoreThanTheMark(folderFd));
}

// Removes the files of a staging folder (open as folderFd, locked) and the folder. What is
// not a file, were anything such in it, keeps the folder.
void removeStagingFolder(int dirFd, int folderFd, const char* name) {
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (listing == nullptr) {
        if (listFd >= 0) {
            ::close(listFd);
        }
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, kMarkName) != 0) {
            ::unlinkat(folderFd, entry->d_name, 0);
        }
    }
    ::closedir(listing);
    ::unlinkat(folderFd, kMarkName, 0);
    ::unlinkat(dirFd, name, AT_REMOVEDIR);
}

// Only staging folders are ever removed, and of them only what a writer of ours left: the
// folder is ours (owner, mode), no writer holds its lock (every writer holds it while it
// works), and it carries our mark or, made by a writer killed before it could mark it, holds
// nothing else. A file or a link, whatever its name, is never ours to remove.
void removeStaleTemporaries(int dirFd) {
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) {
        return;
    }
    DIR* listing = ::fdopendir(listFd);
    if (listing == nullptr) {
        ::close(listFd);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (!isTemporaryName(entry->d_name)) {
            continue;
        }
        const FileDescriptor fd(
            ::openat(dirFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!fd || ::fstat(fd.get(), &st) != 0 || st.st_uid != ::geteuid() ||
            (st.st_mode & 07777) != kStagingMode || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        if (isMarkedOurs(fd.get(), entry->d_name, st)) {
            // A page set whose change a kill cut off gets its old files back first.
            rollBackStagedSet(dirFd, fd.get());
            removeStagingFolder(dirFd, fd.get(), entry->d_name);
        }
    }
    ::closedir(listing);
}

// Gives the new file the owner and permissions of the one it replaces. Only the owner's
// group may be all a saver can give; neither is a reason to fail the save.
void keepOwnerAndMode(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        [[maybe_unused]] const int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    ::fchmod(fd, old.st_mode & 07777);
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// What a write to path meets: a file to replace (or nothing yet), a device or a pipe that
// takes the bytes as they come, or something no file is written to.
enum class Target { File, Stream, Refused };

Target targetOf(const std::string& path, std::string& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
        return Target::File;
    }
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
        return Target::Stream;
    }
    error = "cannot write " + path + ": it is " +
            (S_ISSOCK(st.st_mode) ? "a socket" : "a block device") + ", not a file";
    return Target::Refused;
}

// Keeps SIGPIPE from this thread while it lives, so that a reader gone away fails the write
// (EPIPE) instead of ending the program; a SIGPIPE the write raised is taken back.
class PipeSignalHeld {
  public:
    PipeSignalHeld() {
        ::sigemptyset(&pipe_);
        ::sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        ::sigpending(&pending);
        held_ = ::sigismember(&pending, SIGPIPE) == 0 &&
                ::pthread_sigmask(SIG_BLOCK, &pipe_, &before_) == 0 &&
                ::sigismember(&before_, SIGPIPE) == 0;
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;
    ~PipeSignalHeld() {
        if (!held_) {
            return;
        }
        const struct timespec now {};
        while (::sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
        }
        ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }

  private:
    sigset_t pipe_;
    sigset_t before_;
    bool held_ = false;
};

// Writes bytes, then what is left to read from fromFd (unless -1), into the device or pipe
// at path, in place, as a shell's redirection would.
bool writeToStream(const std::string& path, std::span<const std::uint8_t> bytes, int fromFd,
                   std::string& error) {
    const FileDescriptor out(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!out || ::fstat(out.get(), &st) != 0) {
        error = describe("cannot write", path);
        return false;
    }
    if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) {
        error = "cannot write " + path + ": it is no longer a device or a pipe";
        return false;
    }
    const PipeSignalHeld quiet;
    if (!writeAll(out.get(), bytes)) {
        error = describe("cannot write", path);
        return false;
    }
    std::vector<std::uint8_t> chunk(fromFd >= 0 ? 1 << 16 : 0);
    while (fromFd >= 0) {
        const ssize_t n = ::read(fromFd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n < 0) {
                error = describe("cannot write", path);
            }
            return n == 0;
        }
        if (!writeAll(out.get(), std::span(chunk.data(), static_cast<std::size_t>(n)))) {
            error = describe("cannot write", path);
            return false;
        }
    }
    return true;
}

// Gives the unnamed file fd the name in the folder.
bool linkUnnamed(int fd, int folderFd, const char* name) {
    if (::linkat(fd, "", folderFd, name, AT_EMPTY_PATH) == 0) {
        return true;
    }
    // Linking by descriptor needs a privilege; /proc's link to it does not.
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
    return (errno == ENOENT || errno == EPERM) &&
           ::linkat(AT_FDCWD, procPath.c_str(), folderFd, name, AT_SYMLINK_FOLLOW) == 0;
}

// The name the file being written has in its staging folder; short, whatever the target's.
constexpr char kStagedName[] = "file";

// Where an error names the staged file, or a file of the writer's own beside it (the
// renderer's NAME.part), it names the target instead: the user knows no other.
void nameTheTarget(std::string& error, const std::string& stagedPath, const std::string& path) {
    for (auto at = error.find(stagedPath); at != std::string::npos;
         at = error.find(stagedPath, at + path.size())) {
        const auto end = error.find_first_of(": \n", at + stagedPath.size());
        error.replace(at, (end == std::string::npos ? error.size() : end) - at, path);
    }
}

bool opensUnnamed(int error) {
    // Kernels and file systems without O_TMPFILE answer with one of these.
    return error != EOPNOTSUPP && error != EISDIR && error != EINVAL && error != ENOENT;
}

void syncFolder(int dirFd) {
    // Makes the rename itself durable; a folder that cannot be synced is no failure of the save.
    ::fsync(dirFd);
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         std::string& error, TemporaryKind kind) {
    switch (targetOf(path, error)) {
        case Target::Refused:
            return false;
        case Target::Stream:
            return writeToStream(path, bytes, -1, error);
        case Target::File:
            break;
    }
    const std::optional<std::string> target = followLinks(path);
    if (!target) {
        error = describe("cannot replace", path);
        return false;
    }
    const std::string targetName = nameOf(*target);
    const FileDescriptor dirFd(
        ::open(folderOf(*target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd) {
        error = describe("cannot create a file beside", path);
        return false;
    }
    // The new contents are made in a staging folder of ours beside the target, which a kill
    // may leave behind but which the next write into the folder knows for ours.
    StagingFolder staging;
    if (!staging.create(folderOf(*target), error)) {
        error = describe("cannot create a file beside", path);
        return false;
    }
    int rawFd = -1;
    if (kind == TemporaryKind::Unnamed) {
        rawFd = ::openat(staging.fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (rawFd < 0 && opensUnnamed(errno)) {
            error = describe("cannot create a file beside", path);
            return false;
        }
    }
    const bool unnamed = rawFd >= 0;
    if (!unnamed) {
        rawFd = ::openat(staging.fd(), kStagedName,
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    }
    const FileDescriptor fd(rawFd);
    if (!fd) {
        error = describe("cannot create a file beside", path);
        return false;
    }

    struct stat old {};
    if (::fstatat(dirFd.get(), targetName.c_str(), &old, 0) == 0 && S_ISREG(old.st_mode)) {
        keepOwnerAndMode(fd.get(), old);
    }
    if (!writeAll(fd.get(), bytes)) {
        error = describe("cannot write", path);
        return false;
    }
    if (::fsync(fd.get()) != 0) {
        error = describe("cannot flush", path);
        return false;
    }
    if (unnamed && !linkUnnamed(fd.get(), staging.fd(), kStagedName)) {
        error = describe("cannot create a file beside", path);
        return false;
    }
    // The staging folder stays locked until the file has its final name.
    if (::renameat(staging.fd(), kStagedName, dirFd.get(), targetName.c_str()) != 0) {
        error = describe("cannot replace", path);
        return false;
    }
    syncFolder(dirFd.get());
    return true;
}

StagingFolder::~StagingFolder() {
    if (fd_ >= 0) {
        removeStagingFolder(parentFd_, fd_, name_.c_str());
        ::close(fd_);
    }
    if (parentFd_ >= 0) {
        ::close(parentFd_);
    }
}

bool StagingFolder::create(const std::string& dir, std::string& error) {
    parentFd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd_ < 0) {
        error = describe("cannot create a file in", dir);
        return false;
    }
    removeStaleTemporaries(parentFd_);
    TemporaryNames names;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string name = names.next();
        if (::mkdirat(parentFd_, name.c_str(), kStagingMode) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            break;
        }
        FileDescriptor fd(
            ::openat(parentFd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // Another writer's clean-up may take the empty folder between its making and the
        // lock, even before it is opened; the folder is marked only once it is locked, and
        // so never taken again.
        if (!fd && errno == ENOENT) {
            continue;
        }
        if (!fd) {
            ::unlinkat(parentFd_, name.c_str(), AT_REMOVEDIR);
            break;
        }
        struct stat mine {
        }, named{};
        if (::flock(fd.get(), LOCK_EX) != 0 || ::fstat(fd.get(), &mine) != 0 ||
            ::fstatat(parentFd_, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            mine.st_ino != named.st_ino || mine.st_dev != named.st_dev) {
            continue;
        }
        // The mode is the mark's first half, whatever the umask took from it.
        ::fchmod(fd.get(), kStagingMode);
        const std::string mark = markText(name, mine.st_ino);
        const FileDescriptor markFd(::openat(
            fd.get(), kMarkName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!markFd ||
            !writeAll(markFd.get(),
                      std::span(reinterpret_cast<const std::uint8_t*>(mark.data()), mark.size()))) {
            const int reason = errno;
            removeStagingFolder(parentFd_, fd.get(), name.c_str());
            errno = reason;
            break;
        }
        fd_ = fd.release();
        name_ = std::move(name);
        path_ = (dir.ends_with('/') ? dir : dir + "/") + name_;
        return true;
    }
    error = describe("cannot create a file in", dir);
    return false;
}

bool StagingFolder::write(const std::string& name, std::span<const std::uint8_t> bytes,
                          std::string& error) {
    // An error names the file the user will find, not its place in the private folder.
    const std::string shown = folderOf(path_) + "/" + name;
    const FileDescriptor fd(
        ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd) {
        error = describe("cannot create", shown);
        return false;
    }
    if (!writeAll(fd.get(), bytes)) {
        error = describe("cannot write", shown);
        return false;
    }
    return true;
}

bool StagingFolder::moveInto(const std::string& name, const std::string& target,
                             std::string& error) {
    switch (targetOf(target, error)) {
        case Target::Refused:
            return false;
        case Target::Stream: {
            const FileDescriptor staged(
                ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            if (!staged) {
                error = describe("cannot write", target);
                return false;
            }
            return writeToStream(target, {}, staged.get(), error);
        }
        case Target::File:
            break;
    }
    const std::optional<std::string> real = followLinks(target);
    if (!real) {
        error = describe("cannot replace", target);
        return false;
    }
    const FileDescriptor fd(::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    const FileDescriptor dirFd(::open(folderOf(*real).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd || !dirFd) {
        error = describe("cannot replace", target);
        return false;
    }
    const std::string realName = nameOf(*real);
    struct stat old {};
    if (::fstatat(dirFd.get(), realName.c_str(), &old, 0) == 0 && S_ISREG(old.st_mode)) {
        keepOwnerAndMode(fd.get(), old);
    }
    if (::fsync(fd.get()) != 0) {
        error = describe("cannot flush", target);
        return false;
    }
    if (::renameat(fd_, name.c_str(), dirFd.get(), realName.c_str()) != 0) {
        error = describe("cannot replace", target);
        return false;
    }
    syncFolder(dirFd.get());
    return true;
}

bool StagingFolder::replaceSet(const std::vector<std::string>& names,
                               const std::vector<std::string>& retired, std::string& error,
                               const std::function<bool(std::size_t step)>& beforeMove) {
    return replaceStagedSet(parentFd_, fd_, folderOf(path_), names, retired, error, beforeMove);
}

bool writeFileThrough(
    const std::string& path,
    const std::function<bool(const std::string& stagedPath, std::string& error)>& write,
    std::string& error) {
    std::string folder;
    switch (targetOf(path, error)) {
        case Target::Refused:
            return false;
        case Target::Stream: {
            // A device's folder is no place for files; the file is made among temporary ones.
            const char* temporaries = std::getenv("TMPDIR");
            folder = temporaries != nullptr && *temporaries != '\0' ? temporaries : "/tmp";
            break;
        }
        case Target::File: {
            const std::optional<std::string> target = followLinks(path);
            if (!target) {
                error = describe("cannot replace", path);
                return false;
            }
            folder = folderOf(*target);
            break;
        }
    }
    StagingFolder staging;
    if (!staging.create(folder, error)) {
        error = describe("cannot create a file beside", path);
        return false;
    }
    const std::string stagedPath = staging.path() + "/" + kStagedName;
    if (!write(stagedPath, error)) {
        nameTheTarget(error, stagedPath, path);
        return false;
    }
    return staging.moveInto(kStagedName, path, error);
}

bool readFilePrefix(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out,
                    std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = describe("cannot open", path);
        return false;
    }
    out.clear();
    constexpr std::size_t kChunk = 1 << 16;
    bool ok = true;
    while (out.size() < maxBytes) {
        const std::size_t want = std::min(kChunk, maxBytes - out.size());
        const std::size_t old = out.size();
        out.resize(old + want);
        const ssize_t n = ::read(fd, out.data() + old, want);
        if (n < 0) {
            out.resize(old);
            if (errno == EINTR) {
                continue;
            }
            error = describe("cannot read", path);
            ok = false;
            break;
        }
        out.resize(old + static_cast<std::size_t>(n));
        if (n == 0) {
            break;
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace lumora
