/*
 * Draws the stderr progress bar. progressLine formats the text. ProgressBar repaints it after a
 * carriage return, only on a terminal and only when the text changes. The line is cleared on
 * finish or on destruction.
 */
#include "cli/ProgressBar.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace lumora::cli {

namespace {

constexpr std::int64_t kBarWidth = 30;

}  // namespace

std::string progressLine(const std::string& label, std::int64_t done, std::int64_t total,
                         const std::string& unit) {
    // The clamps keep the bar well formed: a total of 0 counts as 1, and 50 of 40 shows a full
    // bar. For 103 of 257, 103*30/257 fills 12 cells and 103*100/257 shows " 40%".
    total = std::max<std::int64_t>(total, 1);
    done = std::clamp<std::int64_t>(done, 0, total);
    const std::int64_t filled = done * kBarWidth / total;
    std::array<char, 8> percent{};
    std::snprintf(percent.data(), percent.size(), "%3d%%", static_cast<int>(done * 100 / total));
    std::string line = label + " [" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') + "] " +
                       percent.data();
    if (!unit.empty()) {
        line += " " + std::to_string(done) + "/" + std::to_string(total) + " " + unit;
    }
    return line;
}

ProgressBar::ProgressBar(std::string label, std::string unit)
    : label_(std::move(label)), unit_(std::move(unit)), onTerminal_(::isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() {
    finish();
}

void ProgressBar::finish() {
    if (drawn_) {
        // A carriage return followed by erase-to-end-of-line wipes the drawn bar.
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        drawn_ = false;
        last_.clear();
    }
}

void ProgressBar::show(std::int64_t done, std::int64_t total) {
    if (!onTerminal_) {
        return;
    }
    std::string line = progressLine(label_, done, total, unit_);
    if (line == last_) {
        return;
    }
    std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
    drawn_ = true;
    last_ = std::move(line);
}

}  // namespace lumora::cli
