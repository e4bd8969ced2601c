// 配器风格: the whole song arranged in one of the styles, as one step.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "arrangement/ArrangementStyle.h"
#include "editing/EditContext.h"
#include "gui/app/GuiUiHost.h"
#include "gui/app/MainWindow.h"
#include "playback/LivePlayback.h"

namespace lumora::gui {

void MainWindow::createStyleMenu(QMenuBar* bar) {
    QMenu* menu = bar->addMenu(QStringLiteral("配器风格"));
    menu->setObjectName(QStringLiteral("配器风格"));
    const auto& styles = arrangementStyles();
    for (int i = 0; i < kStyleCount; ++i) {
        const std::string_view text = styles[static_cast<std::size_t>(i)].menuText;
        QAction* entry =
            menu->addAction(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        entry->setObjectName(entry->text());
        entry->setCheckable(true);
        connect(entry, &QAction::triggered, this, [this, i] { applyStyleCommand(i); });
    }
}

// The chosen style stays checked until another one is applied or another song
// is started or opened (style < 0).
void MainWindow::showAppliedStyle(int style) {
    const auto& styles = arrangementStyles();
    for (int i = 0; i < kStyleCount; ++i) {
        const std::string_view text = styles[static_cast<std::size_t>(i)].menuText;
        if (QAction* entry =
                action(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))) {
            entry->setChecked(i == style);
        }
    }
}

void MainWindow::applyStyleCommand(int style) {
    stopPlaybackForNewSong();
    bool changed = false;
    changeSong([&] {
        EditContext ctx{song_, playback_, *ui_};
        changed = applyStyle(ctx, tally_, arrangementStyles()[static_cast<std::size_t>(style)]);
    });
    // A refused style leaves the menu as it was; a triggered entry checks itself.
    showAppliedStyle(changed ? style : appliedStyle_);
    if (changed) {
        appliedStyle_ = style;
        fillTrackGrid();
    }
}

}  // namespace lumora::gui
