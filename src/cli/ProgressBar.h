#pragma once

#include <cstdint>
#include <string>

namespace lumora::cli {

// A one-line bar on stderr for a long command ("export-pages [############                  ]  40%
// 103/257 pages"), drawn only when stderr is a terminal: a log or a pipe gets nothing. The line is
// cleared when the bar goes, so that what the command prints next starts on a clean line.
class ProgressBar {
  public:
    // unit, when given, names what is counted ("pages"): the count follows the percentage.
    explicit ProgressBar(std::string label, std::string unit = {});
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Redraws the bar when its shown percentage or count changes.
    void show(std::int64_t done, std::int64_t total);
    // Clears the bar's line, before the command prints its outcome.
    void finish();

  private:
    std::string label_;
    std::string unit_;
    bool onTerminal_;
    bool drawn_ = false;
    std::string last_;
};

// The bar's text for done of total, without the carriage return.
std::string progressLine(const std::string& label, std::int64_t done, std::int64_t total,
                         const std::string& unit = {});

}  // namespace lumora::cli
