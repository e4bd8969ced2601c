#pragma once

#include <QKeyCombination>
#include <QString>
#include <span>
#include <vector>

#include "score/NoteMarks.h"

namespace lumora::gui {

// The entries of 记号 that write on notes rather than measures.
enum class NoteEntryKind { Mark, Dynamic, Hairpin, Slur };

struct NoteEntry {
    const char* text;        // the menu entry, its object name too
    const char* statusName;  // in the status bar's 音符记号：
    NoteEntryKind kind;
    int value;  // the NoteMark bit, the Dynamic or the Hairpin
    QKeyCombination shortcut;
    bool dynamicsMenu;  // in the 力度 submenu
};

std::span<const NoteEntry> noteEntries();

// What the status bar lists for a note's marks, empty for none.
QString noteMarkNames(const NoteMarks& marks);

// The notes an entry acts on: the note at the edit cursor, or the notes of
// the cursor's line in the selected measures; or why there are none.
struct NoteTargets {
    int line = 0;
    std::vector<int> columns;  // in order
    bool selected = false;
    const char* refusal = nullptr;
};

// The refusals of the note entries; nothing is changed then.
inline constexpr char kMarksNeedMelodyMessage[] = "记号只能写在旋律声部的音符上。";
inline constexpr char kMarksNeedNoteMessage[] = "编辑位置上没有音符，记号只能写在音符上。";
inline constexpr char kMarksOnRestMessage[] = "休止符上不能写记号。";
inline constexpr char kMarksNoSelectedNoteMessage[] = "选中的小节中这一声部没有音符。";
inline constexpr char kSlurNeedsTwoNotesMessage[] = "连线要连两个以上的音符：后面没有音符可连。";
inline constexpr char kSlurOverRestMessage[] = "连线中间不能有休止符。";

// 倚音...: the box that asks for the grace notes and its refusal.
inline constexpr char kGraceNotesEntry[] = "倚音...";
inline constexpr char kGraceNotesTitle[] = "倚音";
inline constexpr char kGraceNotesLabel[] =
    "音符前的倚音（如 5、65、#4、1'7；最前面加 / 为短倚音；空白去掉倚音）：";
inline constexpr char kGraceNotesWrongMessage[] =
    "倚音写得不对：每个倚音是1到7的一个数字，前面可加 # b ♮，后面用 ' 或 , 表示高低八度，"
    "最多4个；短倚音在最前面加 /。";

}  // namespace lumora::gui
