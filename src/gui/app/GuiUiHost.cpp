/*
 * Carries out the editing core's UI requests on the main window. While deferring_ is set, messages
 * are queued and redraws are folded into one flag; endDeferring shows the queued messages in order
 * and then redraws once. Playback notifications are posted as queued calls, so the window handles
 * them later from its event loop rather than inside the caller. The chord and drum dialogs run
 * with the song's lock released.
 */
#include "gui/app/GuiUiHost.h"

#include <QLineEdit>
#include <QMetaObject>
#include <QScrollBar>

#include "gui/app/MainWindow.h"
#include "gui/harmony/HeshengSelect.h"
#include "gui/rhythm/SelectDaJiJiezou.h"
#include "playback/LivePlayback.h"

namespace lumora::gui {

namespace {

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void GuiUiHost::showMessage(std::string_view text, std::string_view title) {
    if (deferring_) {
        pending_.push_back({fromUtf8(text), fromUtf8(title)});
        return;
    }
    window_.services().showMessage(fromUtf8(text), fromUtf8(title));
}

void GuiUiHost::redraw() {
    if (deferring_) {
        redrawPending_ = true;
        return;
    }
    window_.MPaintAll();
}

void GuiUiHost::setScrollMax(std::int16_t max) {
    window_.HSCROLL->setMaximum(max);
}

void GuiUiHost::setScrollValue(std::int16_t value) {
    window_.HSCROLL->setValue(value);
}

void GuiUiHost::setCaption(std::string_view caption) {
    window_.caption_ = fromUtf8(caption);
    window_.updateCaption();
}

void GuiUiHost::showSongHeader() {
    window_.showSongHeader();
}

void GuiUiHost::fillTrackGrid() {
    window_.fillTrackGrid();
}

void GuiUiHost::postColumnReached() {
    // Invoked by name through Qt's meta-object system, so the window must keep an invokable member
    // with exactly this name; it runs later in the window's thread.
    QMetaObject::invokeMethod(&window_, "onColumnReached", Qt::QueuedConnection);
}

void GuiUiHost::postPlaybackStopped() {
    QMetaObject::invokeMethod(&window_, "onPlaybackStopped", Qt::QueuedConnection);
}

// The dialogs wait for the user with the song's lock let go, so that a
// playback in progress goes on meanwhile.
std::optional<ChordChoice> GuiUiHost::chooseChord(std::uint8_t Hexian_zhi,
                                                  std::uint8_t Jiezou_zhi) {
    return window_.live_->releasedDuring([&]() -> std::optional<ChordChoice> {
        HeshengSelect& dialog = *window_.heshengSelect;
        if (!dialog.display(Hexian_zhi, Jiezou_zhi)) {
            return std::nullopt;
        }
        // The choice is read back from the dialog's fields only after display reports acceptance;
        // otherwise the caller gets nullopt.
        return ChordChoice{dialog.hexian, dialog.JieZou};
    });
}

std::optional<std::uint8_t> GuiUiHost::chooseDrumPattern(std::uint8_t JieZou) {
    return window_.live_->releasedDuring([&]() -> std::optional<std::uint8_t> {
        Select_DaJi_jiezou& dialog = *window_.drumDialog;
        if (!dialog.display(JieZou)) {
            return std::nullopt;
        }
        return static_cast<std::uint8_t>(dialog.JieZou);
    });
}

void GuiUiHost::openLyricBox(const LyricBox& box) {
    window_.openLyricBox(box);
}

void GuiUiHost::endDeferring() {
    deferring_ = false;
    std::vector<PendingMessage> messages;
    // Swapping into a local empties pending_ before any message box opens. Because deferring_ is
    // already off, a message raised while one is shown goes out directly instead of into the list
    // being walked.
    messages.swap(pending_);
    for (const PendingMessage& message : messages) {
        window_.services().showMessage(message.text, message.title);
    }
    if (redrawPending_) {
        redrawPending_ = false;
        window_.MPaintAll();
    }
}

}  // namespace lumora::gui
