#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/CellGrid.h"
#include "model/SongExtras.h"
#include "model/SongHeader.h"

namespace lumora {

struct Song;

// The undo and redo history of one open song. It keeps one copy of the
// song's content as it stood after the last recorded command (the grid, the
// header, the stored properties and lyrics of the 21 lines, and the text of the
// title box) and, per command, only what that command changed. The play state
// of the lines, ScanColumn and the file name are not content and are never
// touched.
class SongHistory {
  public:
    static constexpr std::size_t kDefaultStepLimit = 1000;
    static constexpr std::size_t kDefaultByteLimit = std::size_t{64} << 20;

    // Beyond either limit the oldest steps are dropped; memoryBytes() counts
    // against the byte limit.
    explicit SongHistory(std::size_t stepLimit = kDefaultStepLimit,
                         std::size_t byteLimit = kDefaultByteLimit);
    ~SongHistory();
    SongHistory(SongHistory&&) noexcept;
    SongHistory& operator=(SongHistory&&) noexcept;

    // Takes the song as it is now as the start of a new history: at start-up,
    // after "新建" and after "打开". The song counts as saved.
    void reset(const Song& song, std::string_view titleText);

    // Called after every command: when the content differs from the last
    // recorded state, stores the difference as one step and drops the steps
    // that could have been redone. False when nothing changed.
    bool record(const Song& song, std::string_view titleText);

    bool canUndo() const;
    bool canRedo() const;
    std::size_t undoCount() const;
    std::size_t redoCount() const;

    // Put the content of the state before (after) the step back into the
    // song and the title text. The caller then shows the header, the property
    // grid and the scroll maximum again and redraws.
    bool undo(Song& song, std::string& titleText);
    bool redo(Song& song, std::string& titleText);

    // The state the song file was last saved in, so that the song counts as
    // unchanged again whenever undo or redo comes back to it.
    void markSaved();
    bool isSaved() const;

    // Heap bytes held: the kept copy of the song and every step.
    std::size_t memoryBytes() const;

  private:
    // The line properties the song file stores, the lyrics apart.
    struct LineProps {
        std::int16_t LineHao = 0;
        std::int16_t Volume = 0;
        std::int16_t yueqi_bianhao = 0;
        std::uint8_t Chanel = 0;
        std::string shuxing;
        std::string name;

        friend bool operator==(const LineProps&, const LineProps&) = default;
    };

    template <typename T>
    struct Splice;
    struct Step;

    void copyToShadow(const Song& song, std::string_view titleText);
    void copyFromShadow(Song& song, std::string& titleText) const;
    void applyToShadow(const Step& step, bool forward);
    std::size_t shadowBytes() const;
    void dropOldest();

    std::size_t stepLimit_;
    std::size_t byteLimit_;

    CellGrid grid_;
    SongHeaderRecord header_;
    std::array<LineProps, kLines> props_;
    std::array<std::u32string, kLines> lyrics_;
    std::string title_;
    SongExtras extras_;

    std::vector<Step> steps_;
    std::size_t done_ = 0;  // steps_[0, done_) can be undone, the others redone
    std::size_t stepBytes_ = 0;

    // Every state the song passes through gets a number of its own.
    std::uint64_t state_ = 0;
    std::uint64_t savedState_ = 0;
    std::uint64_t nextState_ = 1;
};

}  // namespace lumora
