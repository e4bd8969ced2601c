#include "files/AtomicFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

namespace lumora {

// Test names and messages name the kind of temporary.
void PrintTo(TemporaryKind kind, std::ostream* out) {
    *out << (kind == TemporaryKind::Unnamed ? "unnamed" : "named");
}

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::set<std::string> entriesOf(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// ".lumora-" and six letters or digits, then ".tmp".
bool isOurTemporary(const std::string& name) {
    constexpr std::string_view prefix = ".lumora-";
    constexpr std::string_view suffix = ".tmp";
    constexpr std::size_t randomPart = 6;
    if (name.size() != prefix.size() + randomPart + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix)) {
        return false;
    }
    const std::string_view middle = std::string_view(name).substr(prefix.size(), randomPart);
    return std::all_of(middle.begin(), middle.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

mode_t modeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A folder of the test's own.
class TempFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "lumora-atomic-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
};

// Every case runs with the unnamed temporary of the file system and with the named one of
// file systems that lack it.
class AtomicFile : public TempFolder, public ::testing::WithParamInterface<TemporaryKind> {
  protected:
    bool save(const fs::path& path, const std::string& text) {
        std::string error;
        const bool ok = writeFileAtomically(path.string(), bytesOf(text), error, GetParam());
        EXPECT_TRUE(ok) << error;
        return ok;
    }
};

TEST_P(AtomicFile, WritesThroughSymbolicLinksAndKeepsThem) {
    fs::create_directory(dir / "real");
    writeText(dir / "real" / "song.MUS", "old");
    fs::create_symlink("real/song.MUS", dir / "link.MUS");
    fs::create_symlink("link.MUS", dir / "link-to-link.MUS");
    fs::create_symlink("real/new.MUS", dir / "dangling.MUS");

    ASSERT_TRUE(save(dir / "link-to-link.MUS", "new"));
    ASSERT_TRUE(save(dir / "dangling.MUS", "made"));

    EXPECT_TRUE(fs::is_symlink(dir / "link.MUS"));
    EXPECT_TRUE(fs::is_symlink(dir / "link-to-link.MUS"));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.MUS"));
    EXPECT_EQ(readText(dir / "real" / "song.MUS"), "new");
    EXPECT_EQ(readText(dir / "real" / "new.MUS"), "made");
    EXPECT_EQ(entriesOf(dir),
              (std::set<std::string>{"real", "link.MUS", "link-to-link.MUS", "dangling.MUS"}));
    EXPECT_EQ(entriesOf(dir / "real"), (std::set<std::string>{"song.MUS", "new.MUS"}));
}

TEST_P(AtomicFile, KeepsTheModeOfTheFileItReplaces) {
    for (const mode_t mode : {0600, 0640, 0755}) {
        SCOPED_TRACE(mode);
        writeText(dir / "song.MUS", "old");
        fs::permissions(dir / "song.MUS", static_cast<fs::perms>(mode));
        ASSERT_TRUE(save(dir / "song.MUS", "new"));
        EXPECT_EQ(modeOf(dir / "song.MUS"), mode);
    }
    // A new file gets what a plain open under the umask would give it.
    const mode_t before = ::umask(027);
    const bool saved = save(dir / "fresh.MUS", "new");
    ::umask(before);
    ASSERT_TRUE(saved);
    EXPECT_EQ(modeOf(dir / "fresh.MUS"), 0640u);
}

TEST_P(AtomicFile, SavesUnderTheLongestNamesTheFileSystemTakes) {
    for (const std::size_t length : {244u, 250u, 255u}) {
        const std::string name = std::string(length - 4, 'a') + ".MUS";
        ASSERT_TRUE(save(dir / name, "old"));
        ASSERT_TRUE(save(dir / name, "new"));
        EXPECT_EQ(readText(dir / name), "new");
    }
    EXPECT_EQ(entriesOf(dir).size(), 3u);
}

TEST_P(AtomicFile, HardLinksKeepTheOldContents) {
    // Renaming replaces the name written to only; the file's other names keep what it held.
    writeText(dir / "song.MUS", "old");
    fs::create_hard_link(dir / "song.MUS", dir / "other.MUS");
    ASSERT_TRUE(save(dir / "song.MUS", "new"));
    EXPECT_EQ(readText(dir / "song.MUS"), "new");
    EXPECT_EQ(readText(dir / "other.MUS"), "old");
}

// A staging folder as a writer killed while it wrote leaves it.
void leaveStaleStagingFolder(const fs::path& dir) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        StagingFolder staging;
        std::string error;
        const bool made = staging.create(dir.string(), error) &&
                          staging.write("file.part", bytesOf("killed render"), error);
        ::_exit(made ? 0 : 1);  // no destructor runs, as under a kill
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_P(AtomicFile, RemovesWhatKilledWritersLeftAndNothingElse) {
    // What a user keeps under names of the temporaries' pattern: a folder with a file in it
    // (also with the staging folders' mode), a file and a link.
    fs::create_directory(dir / ".lumora-abcdef.tmp");
    writeText(dir / ".lumora-abcdef.tmp" / "notes.txt", "the user's own");
    ASSERT_EQ(::mkdir((dir / ".lumora-Strict.tmp").c_str(), 01700), 0);
    writeText(dir / ".lumora-Strict.tmp" / "notes.txt", "the user's own");
    writeText(dir / ".lumora-ABCDEF.tmp", "the user's own");
    fs::create_symlink("elsewhere", dir / ".lumora-Zz99zz.tmp");
    // What a killed writer left: a marked folder with a part file, and an empty one made
    // before it could be marked.
    leaveStaleStagingFolder(dir);
    ASSERT_EQ(::mkdir((dir / ".lumora-Empty0.tmp").c_str(), 01700), 0);
    std::set<std::string> stale;
    for (const std::string& name : entriesOf(dir)) {
        if (fs::exists(dir / name / ".lumora-staging")) {
            stale.insert(name);
        }
    }
    ASSERT_EQ(stale.size(), 1u);
    // A copy of it, mark and all, is not ours; nor is a live writer's folder.
    fs::copy(dir / *stale.begin(), dir / ".lumora-Copy00.tmp", fs::copy_options::recursive);
    fs::permissions(dir / ".lumora-Copy00.tmp", static_cast<fs::perms>(01700));
    StagingFolder live;
    std::string error;
    ASSERT_TRUE(live.create(dir.string(), error)) << error;
    ASSERT_TRUE(live.write("page-001.png", bytesOf("a page"), error)) << error;

    ASSERT_TRUE(save(dir / "song.MUS", "new"));
    EXPECT_EQ(entriesOf(dir),
              (std::set<std::string>{"song.MUS", ".lumora-abcdef.tmp", ".lumora-Strict.tmp",
                                     ".lumora-ABCDEF.tmp", ".lumora-Zz99zz.tmp",
                                     ".lumora-Copy00.tmp", fs::path(live.path()).filename()}));
    EXPECT_EQ(readText(dir / ".lumora-abcdef.tmp" / "notes.txt"), "the user's own");
    EXPECT_EQ(readText(dir / ".lumora-Strict.tmp" / "notes.txt"), "the user's own");
    EXPECT_EQ(readText(dir / ".lumora-ABCDEF.tmp"), "the user's own");
    EXPECT_EQ(readText(dir / ".lumora-Copy00.tmp" / "file.part"), "killed render");
    EXPECT_EQ(readText(fs::path(live.path()) / "page-001.png"), "a page");
}

TEST_P(AtomicFile, AFailedSaveLeavesTheFolderAsItWas) {
    fs::create_directory(dir / "song.MUS");
    std::string error;
    EXPECT_FALSE(
        writeFileAtomically((dir / "song.MUS").string(), bytesOf("new"), error, GetParam()));
    EXPECT_EQ(error.rfind("cannot replace " + (dir / "song.MUS").string() + ": ", 0), 0u) << error;
    EXPECT_EQ(entriesOf(dir), (std::set<std::string>{"song.MUS"}));
    EXPECT_TRUE(fs::is_empty(dir / "song.MUS"));
}

// Saves killed at random moments: the song is always whole, old or new, and what a killed
// save leaves is of the temporaries' pattern and gone after the next save.
TEST_P(AtomicFile, ASaveKilledAnywhereLeavesTheOldOrTheNewSong) {
    const fs::path song = dir / "song.MUS";
    const std::string oldSong(256 * 1024, 'o');
    const std::string newSong(300 * 1024, 'n');
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(save(song, oldSong));
    const auto saveTime = std::chrono::steady_clock::now() - started;
    const auto longest =
        std::chrono::duration_cast<std::chrono::microseconds>(saveTime * 3).count() + 2000;

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<long> delay(0, longest);
    int olds = 0;
    int news = 0;
    for (int round = 0; round < 150; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string error;
            ::_exit(writeFileAtomically(song.string(), bytesOf(newSong), error, GetParam()) ? 0
                                                                                            : 1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));

        const std::string now = readText(song);
        ASSERT_TRUE(now == oldSong || now == newSong) << "round " << round;
        (now == oldSong ? olds : news) += 1;
        for (const std::string& name : entriesOf(dir)) {
            ASSERT_TRUE(name == "song.MUS" || isOurTemporary(name)) << name;
        }
        ASSERT_TRUE(save(song, oldSong));
        ASSERT_EQ(entriesOf(dir), (std::set<std::string>{"song.MUS"})) << "round " << round;
    }
    // Kills before the rename and after it both happened, or the test proved little.
    EXPECT_GT(olds, 0);
    EXPECT_GT(news, 0);
}

INSTANTIATE_TEST_SUITE_P(Temporaries, AtomicFile,
                         ::testing::Values(TemporaryKind::Unnamed, TemporaryKind::Named),
                         [](const auto& info) {
                             return info.param == TemporaryKind::Unnamed ? "Unnamed" : "Named";
                         });

using WriteThrough = TempFolder;

// What a reader of the FIFO at path receives until the writer closes it.
std::string readPipe(const fs::path& path) {
    std::string got;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return "cannot open";
    }
    std::array<char, 4096> buffer{};
    ssize_t n = 0;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) {
        got.append(buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    return got;
}

// A device or a pipe named as output is written into as it stands, never replaced; a socket
// or a block device is no output at all.
// Writers saving into one folder at once (a batch import on all cores) clear each other's
// stale staging folders; none may take one being made and fail the other's save.
TEST_P(AtomicFile, WritersSavingIntoOneFolderAtOnceAllSucceed) {
    constexpr int kWriters = 8;
    constexpr int kSaves = 60;
    std::array<std::string, kWriters> errors;
    {
        std::vector<std::jthread> writers;
        for (int w = 0; w < kWriters; ++w) {
            writers.emplace_back([&, w] {
                for (int i = 0; i < kSaves && errors[w].empty(); ++i) {
                    const std::string text = std::to_string(w) + ":" + std::to_string(i);
                    std::string error;
                    if (!writeFileAtomically((dir / ("song" + std::to_string(w) + ".MUS")).string(),
                                             bytesOf(text), error, GetParam())) {
                        errors[w] = error.empty() ? "failed without a reason" : error;
                    }
                }
            });
        }
    }
    for (int w = 0; w < kWriters; ++w) {
        EXPECT_EQ(errors[w], "") << "writer " << w;
        EXPECT_EQ(readText(dir / ("song" + std::to_string(w) + ".MUS")),
                  std::to_string(w) + ":" + std::to_string(kSaves - 1));
    }
    EXPECT_EQ(entriesOf(dir).size(), static_cast<std::size_t>(kWriters));
}

TEST_P(AtomicFile, DevicesAndPipesAreWrittenInPlace) {
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink("pipe", dir / "out.mid");
    for (const char* name : {"pipe", "out.mid"}) {
        std::string got;
        std::thread reader([&] { got = readPipe(dir / "pipe"); });
        std::string error;
        EXPECT_TRUE(writeFileAtomically((dir / name).string(), bytesOf(std::string(100000, 's')),
                                        error, GetParam()))
            << error;
        reader.join();
        EXPECT_EQ(got, std::string(100000, 's')) << name;
    }
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
    EXPECT_EQ(entriesOf(dir), (std::set<std::string>{"pipe", "out.mid"}));

    // As root, a replaced /dev/null would be a file of ours from now on.
    std::string error;
    EXPECT_TRUE(writeFileAtomically("/dev/null", bytesOf("song"), error, GetParam())) << error;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    // A reader that goes away fails the write; it does not end the program.
    std::thread quitter([&] {
        const int fd = ::open((dir / "pipe").c_str(), O_RDONLY | O_CLOEXEC);
        ::close(fd);
    });
    EXPECT_FALSE(writeFileAtomically((dir / "pipe").string(), bytesOf(std::string(1 << 20, 'x')),
                                     error, GetParam()));
    quitter.join();
    EXPECT_EQ(error, "cannot write " + (dir / "pipe").string() + ": Broken pipe");
}

TEST_F(TempFolder, StagedFilesAreNamedAsTheUserWillFindThem) {
    StagingFolder staging;
    std::string error;
    ASSERT_TRUE(staging.create(dir.string(), error)) << error;
    ASSERT_TRUE(staging.write("page-001.png", bytesOf("a page"), error)) << error;
    EXPECT_FALSE(staging.write("page-001.png", bytesOf("again"), error));
    EXPECT_EQ(error, "cannot create " + (dir / "page-001.png").string() + ": File exists");
}

TEST_F(TempFolder, SocketsAndBlockDevicesAreRefused) {
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir / "sock").string();
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    std::vector<std::pair<fs::path, std::string>> targets = {{dir / "sock", "a socket"}};
    // Making a block device's node takes a privilege the tests may lack.
    if (::mknod((dir / "disk").c_str(), S_IFBLK | 0600, ::makedev(7, 250)) == 0) {
        targets.emplace_back(dir / "disk", "a block device");
    }
    for (const auto& [target, what] : targets) {
        std::string error;
        EXPECT_FALSE(writeFileAtomically(target.string(), bytesOf("song"), error));
        EXPECT_EQ(error, "cannot write " + target.string() + ": it is " + what + ", not a file");
        EXPECT_FALSE(writeFileThrough(
            target.string(), [](const std::string&, std::string&) { return true; }, error));
        EXPECT_EQ(error, "cannot write " + target.string() + ": it is " + what + ", not a file");
        EXPECT_FALSE(fs::is_regular_file(target)) << what;
    }
    ::close(sock);
}

// render-wav writes its file by name as NAME.part and renames it; a link of that name beside
// the target must not be followed, and a failed render leaves nothing.
TEST_F(WriteThrough, WritersNamingTheirOwnFilesStayInAPrivateFolder) {
    fs::create_symlink(dir / "victim", dir / "out.wav.part");
    writeText(dir / "out.wav", "old");
    fs::permissions(dir / "out.wav", static_cast<fs::perms>(0600));
    const auto renderLike = [](const std::string& staged, std::string& error) {
        const std::string part = staged + ".part";
        std::FILE* file = std::fopen(part.c_str(), "wb");
        if (file == nullptr) {
            error = "cannot create " + part;
            return false;
        }
        std::fputs("RIFF", file);
        std::fclose(file);
        return std::rename(part.c_str(), staged.c_str()) == 0;
    };
    std::string error;
    ASSERT_TRUE(writeFileThrough((dir / "out.wav").string(), renderLike, error)) << error;
    EXPECT_EQ(readText(dir / "out.wav"), "RIFF");
    EXPECT_EQ(modeOf(dir / "out.wav"), 0600u);
    EXPECT_FALSE(fs::exists(dir / "victim"));
    EXPECT_TRUE(fs::is_symlink(dir / "out.wav.part"));

    const auto failing = [](const std::string& staged, std::string& reason) {
        writeText(staged + ".part", "half");
        reason = "cannot write " + staged + ".part: No space left on device";
        return false;
    };
    EXPECT_FALSE(writeFileThrough((dir / "out.wav").string(), failing, error));
    // The error names the user's file, not the renderer's part file beside the staged one.
    EXPECT_EQ(error, "cannot write " + (dir / "out.wav").string() + ": No space left on device");
    EXPECT_EQ(readText(dir / "out.wav"), "RIFF");
    EXPECT_EQ(entriesOf(dir), (std::set<std::string>{"out.wav", "out.wav.part"}));

    // Into a pipe: the file made among the temporaries, then sent through it.
    ASSERT_EQ(::mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] { got = readPipe(dir / "pipe.wav"); });
    EXPECT_TRUE(writeFileThrough((dir / "pipe.wav").string(), renderLike, error)) << error;
    reader.join();
    EXPECT_EQ(got, "RIFF");
    EXPECT_TRUE(fs::is_fifo(dir / "pipe.wav"));
}

}  // namespace
}  // namespace lumora
