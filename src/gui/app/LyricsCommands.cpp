// 输入歌词...: a verse typed whole and flowed onto the notes.
#include "editing/ApplyTool.h"
#include "editing/EditContext.h"
#include "editing/LyricsFlowCommand.h"
#include "gui/app/GuiUiHost.h"
#include "gui/app/LyricsFlowDialog.h"
#include "gui/app/MainWindow.h"
#include "model/LineKinds.h"
#include "playback/LivePlayback.h"

namespace lumora::gui {

// The verse starts at the edit cursor's column, on the cursor's line when it is a lyrics
// line. The words move no column, so playback goes on; the flow is one step of the history.
void MainWindow::lyricsFlowCommand() {
    const ScrollPosition scroll = scrollPosition();
    const int line = lineOfRow(editState_.CursorRow, scroll);
    const int column = scroll.HScroll + editState_.CursorColumn;
    if (!lyricsFlowDialog->display(song_, line, column)) {
        return;
    }
    const int chosen = lyricsFlowDialog->chosenLine();
    const std::u32string verse = lyricsFlowDialog->verse();
    changeSong([&] {
        EditContext ctx{song_, playback_, *ui_};
        flowLyrics(ctx, chosen, column, verse);
    });
}

}  // namespace lumora::gui
