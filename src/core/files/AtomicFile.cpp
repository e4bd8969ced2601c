#include "files/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <random>
#include <string_view>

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

// Removes a temporary of ours and, for a staging folder, what is in it.
void removeEntry(int dirFd, const char* name, bool isFolder) {
    if (isFolder) {
        const int inner = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner >= 0) {
            DIR* listing = ::fdopendir(inner);
            if (listing == nullptr) {
                ::close(inner);
                return;
            }
            while (const dirent* entry = ::readdir(listing)) {
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                    ::unlinkat(::dirfd(listing), entry->d_name, 0);
                }
            }
            ::closedir(listing);
        }
        ::unlinkat(dirFd, name, AT_REMOVEDIR);
    } else {
        ::unlinkat(dirFd, name, 0);
    }
}

// Every writer holds a lock on its temporary while it works, so a temporary that can be
// locked belongs to a writer that was killed.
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
            ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd) {
            if (errno == ELOOP) {
                ::unlinkat(dirFd, entry->d_name, 0);
            }
            continue;
        }
        struct stat st {};
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(fd.get(), &st) == 0) {
            removeEntry(dirFd, entry->d_name, S_ISDIR(st.st_mode));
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

// A new named temporary in the folder, locked, with the usual permissions.
int createNamedTemporary(int dirFd, TemporaryNames& names, std::string& name) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        name = names.next();
        const int fd = ::openat(dirFd, name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return -1;
        }
        // Another writer's clean-up may have taken the name between its making and the lock.
        struct stat mine {
        }, named{};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &mine) == 0 &&
            ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            mine.st_ino == named.st_ino && mine.st_dev == named.st_dev) {
            return fd;
        }
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// Gives the unnamed file fd a temporary name in the folder.
bool linkUnnamed(int fd, int dirFd, TemporaryNames& names, std::string& name) {
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        name = names.next();
        if (::linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0) {
            return true;
        }
        // Linking by descriptor needs a privilege; /proc's link to it does not.
        if (errno == ENOENT || errno == EPERM) {
            if (::linkat(AT_FDCWD, procPath.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                return true;
            }
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    errno = EEXIST;
    return false;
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
    removeStaleTemporaries(dirFd.get());

    TemporaryNames names;
    std::string tempName;
    int rawFd = -1;
    if (kind == TemporaryKind::Unnamed) {
        rawFd = ::openat(dirFd.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (rawFd >= 0) {
            ::flock(rawFd, LOCK_EX);
        } else if (opensUnnamed(errno)) {
            error = describe("cannot create a file beside", path);
            return false;
        }
    }
    if (rawFd < 0) {
        rawFd = createNamedTemporary(dirFd.get(), names, tempName);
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
    bool ok = writeAll(fd.get(), bytes);
    if (!ok) {
        error = describe("cannot write", path);
    } else if (::fsync(fd.get()) != 0) {
        ok = false;
        error = describe("cannot flush", path);
    } else if (tempName.empty() && !linkUnnamed(fd.get(), dirFd.get(), names, tempName)) {
        ok = false;
        tempName.clear();
        error = describe("cannot create a file beside", path);
    }
    // The lock on the temporary is held until it has its final name.
    if (ok && ::renameat(dirFd.get(), tempName.c_str(), dirFd.get(), targetName.c_str()) != 0) {
        ok = false;
        error = describe("cannot replace", path);
    }
    if (!ok) {
        if (!tempName.empty()) {
            ::unlinkat(dirFd.get(), tempName.c_str(), 0);
        }
        return false;
    }
    syncFolder(dirFd.get());
    return true;
}

StagingFolder::~StagingFolder() {
    if (fd_ >= 0) {
        ::close(fd_);
        removeEntry(parentFd_, name_.c_str(), true);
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
        if (::mkdirat(parentFd_, name.c_str(), 0700) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            break;
        }
        const int fd =
            ::openat(parentFd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            ::unlinkat(parentFd_, name.c_str(), AT_REMOVEDIR);
            break;
        }
        ::flock(fd, LOCK_EX);
        fd_ = fd;
        name_ = std::move(name);
        path_ = (dir.ends_with('/') ? dir : dir + "/") + name_;
        return true;
    }
    error = describe("cannot create a file in", dir);
    return false;
}

bool StagingFolder::write(const std::string& name, std::span<const std::uint8_t> bytes,
                          std::string& error) {
    const FileDescriptor fd(
        ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd) {
        error = describe("cannot create", path_ + "/" + name);
        return false;
    }
    if (!writeAll(fd.get(), bytes)) {
        error = describe("cannot write", path_ + "/" + name);
        return false;
    }
    return true;
}

bool StagingFolder::moveInto(const std::string& name, const std::string& target,
                             std::string& error) {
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

bool writeFileThrough(
    const std::string& path,
    const std::function<bool(const std::string& stagedPath, std::string& error)>& write,
    std::string& error) {
    const std::optional<std::string> target = followLinks(path);
    if (!target) {
        error = describe("cannot replace", path);
        return false;
    }
    StagingFolder staging;
    if (!staging.create(folderOf(*target), error)) {
        error = describe("cannot create a file beside", path);
        return false;
    }
    // A short name of its own, whatever the length of the target's.
    const std::string stagedName = "file";
    const std::string stagedPath = staging.path() + "/" + stagedName;
    if (!write(stagedPath, error)) {
        for (auto at = error.find(stagedPath); at != std::string::npos;
             at = error.find(stagedPath, at + path.size())) {
            error.replace(at, stagedPath.size(), path);
        }
        return false;
    }
    return staging.moveInto(stagedName, path, error);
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
