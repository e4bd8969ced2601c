/*
 * Tests StagingFolder, which writes a new set of page files into a staging folder created inside
 * the target folder, then exchanges them for the old set with replaceSet. Each parameter pairs an
 * old page count with a new one. SetUp fills a temporary folder with the old pages and a user
 * file, then snapshots it. The tests require that the exchange either leaves exactly the new pages
 * beside the user's file or, when a page is blocked or a move fails, restores the snapshot. A
 * later create call must roll back an exchange whose process ended between moves, and a hook given
 * to replaceSet sees each move's step number so it can fail that move or end the process.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "files/AtomicFile.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string pageName(int page) {
    std::string number = std::to_string(page);
    // Pads the number to three digits: page 7 gives page-007.png.
    return "page-" + std::string(3 - number.size(), '0') + number + ".png";
}

// What a folder holds: each file's text, "<folder>" for a folder.
std::map<std::string, std::string> contentsOf(const fs::path& dir) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(dir)) {
        contents[entry.path().filename().string()] =
            entry.is_directory() ? "<folder>" : readText(entry.path());
    }
    return contents;
}

// An export of `newPages` pages into a folder that holds one of `oldPages` pages and a
// file of the user's.
struct Exchange {
    int oldPages;
    int newPages;
};

class StagedSet : public ::testing::TestWithParam<Exchange> {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "lumora-pages-XXXXXX").string();
        // mkdtemp fills in the XXXXXX inside the buffer itself, so pattern names the created
        // folder afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        for (int page = 1; page <= GetParam().oldPages; ++page) {
            // Old pages read "old N", so a leftover old page can be told apart from a new one.
            std::ofstream(dir / pageName(page)) << "old " << page;
        }
        std::ofstream(dir / "notes.txt") << "the user's own";
        before = contentsOf(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Stages the new pages and makes them the folder's set.
    bool exchange(std::string& error, const std::function<bool(std::size_t)>& beforeMove = {}) {
        StagingFolder staging;
        if (!staging.create(dir.string(), error)) {
            return false;
        }
        std::vector<std::string> names;
        for (int page = 1; page <= GetParam().newPages; ++page) {
            names.push_back(pageName(page));
            if (!staging.write(names.back(), bytesOf("new " + std::to_string(page)), error)) {
                return false;
            }
        }
        std::vector<std::string> retired;
        // Old pages past the new count are retired: for 4 to 3 that is page-004.png, while growing
        // from 1 to 3 retires none.
        for (int page = GetParam().newPages + 1; page <= GetParam().oldPages; ++page) {
            retired.push_back(pageName(page));
        }
        return staging.replaceSet(names, retired, error, beforeMove);
    }

    std::size_t moves() const {
        // The number of steps the hook is expected to see: 4 for 4 to 3, 3 for 1 to 3, 2 for 0 to
        // 2.
        return static_cast<std::size_t>(std::max(GetParam().oldPages, GetParam().newPages));
    }

    fs::path dir;
    std::map<std::string, std::string> before;
};

TEST_P(StagedSet, TheNewSetTakesTheWholePlaceOfTheOld) {
    std::string error;
    ASSERT_TRUE(exchange(error)) << error;
    std::map<std::string, std::string> expected{{"notes.txt", "the user's own"}};
    for (int page = 1; page <= GetParam().newPages; ++page) {
        expected[pageName(page)] = "new " + std::to_string(page);
    }
    EXPECT_EQ(contentsOf(dir), expected);
}

TEST_P(StagedSet, AFolderInTheWayOfAPageLeavesTheOldSet) {
    // Where an old page was, or where a new one would go, a folder (with a file in it).
    const int blocked = std::min(GetParam().oldPages, GetParam().newPages) + 1;
    fs::remove(dir / pageName(blocked));
    fs::create_directory(dir / pageName(blocked));
    std::ofstream(dir / pageName(blocked) / "keep.txt") << "kept";
    // Snapshot again so the folder and its file, not a plain page, are what must survive the
    // refused exchange.
    before = contentsOf(dir);

    std::string error;
    EXPECT_FALSE(exchange(error));
    EXPECT_EQ(error,
              "cannot replace " + (dir / pageName(blocked)).string() + ": a folder is in the way");
    EXPECT_EQ(contentsOf(dir), before);
    EXPECT_EQ(readText(dir / pageName(blocked) / "keep.txt"), "kept");
}

TEST_P(StagedSet, AMoveThatFailsPutsEveryPageBack) {
    for (std::size_t failing = 0; failing < moves(); ++failing) {
        std::string error;
        // Only step `failing` reports failure. The error must name page failing + 1, so step i is
        // the move of page i + 1.
        EXPECT_FALSE(exchange(error, [&](std::size_t step) { return step != failing; }));
        EXPECT_NE(error.find(pageName(static_cast<int>(failing) + 1)), std::string::npos) << error;
        EXPECT_EQ(contentsOf(dir), before) << "move " << failing << " failed";
    }
}

TEST_P(StagedSet, AnExportKilledBetweenTwoMovesIsRolledBackByTheNext) {
    for (std::size_t killed = 0; killed < moves(); ++killed) {
        // A child process runs the exchange so it can end abruptly mid-exchange while the test
        // process carries on.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string error;
            exchange(error, [&](std::size_t step) {
                if (step == killed) {
                    ::_exit(0);  // no destructor runs, as under a kill
                }
                return true;
            });
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Exit status 0 shows the child reached step `killed`; status 1 would mean the exchange
        // returned without reaching it.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // After at least one move the folder differs from the snapshot, so the recovery below has
        // something real to undo.
        if (killed > 0) {
            EXPECT_NE(contentsOf(dir), before) << "the kill came before move " << killed;
        }

        // The next writer into the folder, before it does anything else.
        StagingFolder next;
        std::string error;
        ASSERT_TRUE(next.create(dir.string(), error)) << error;
        std::map<std::string, std::string> now = contentsOf(dir);
        // The new writer's own staging folder is not part of the snapshot, so it is left out of
        // the comparison.
        now.erase(fs::path(next.path()).filename().string());
        EXPECT_EQ(now, before) << "the kill came before move " << killed;
    }
}

// Covers shrinking, growing, and filling a folder with no pages; test names read like 4to3.
INSTANTIATE_TEST_SUITE_P(Pages, StagedSet,
                         ::testing::Values(Exchange{4, 3}, Exchange{1, 3}, Exchange{0, 2}),
                         [](const auto& info) {
                             return std::to_string(info.param.oldPages) + "to" +
                                    std::to_string(info.param.newPages);
                         });

}  // namespace
}  // namespace lumora
