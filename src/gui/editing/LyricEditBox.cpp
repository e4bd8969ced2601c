/*
 * Puts a line edit over one measure in one of two modes. open sets a character limit and the note
 * below counts the characters left; openVerse lifts the limit and fills the note with rich text
 * from a preview callback. Both go through showOver, which keeps the opening words for Esc, places
 * the box and its note, and takes the focus. In limit mode, typing runs widen, which keeps what
 * keepGbkText keeps and turns it full-width; any text change refreshes the note. Enter, Esc and
 * loss of focus all end in focusLost, and hiding the box hides the note.
 */
#include "gui/editing/LyricEditBox.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <algorithm>
#include <cstdlib>

#include "editing/LyricBoxVerse.h"
#include "editing/LyricsFlowCommand.h"
#include "editing/LyricsLine.h"
#include "gui/app/GbkText.h"

namespace lumora::gui {

LyricEditBox::LyricEditBox(QWidget* parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("GeCiEdit"));
    setFrame(false);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::black);
    colours.setColor(QPalette::Text, Qt::white);
    setPalette(colours);
    hide();
    // textEdited fires only for the user's typing, never for setText, so the conversion never runs
    // on words set by open or by Esc; textChanged fires for both and keeps the note current.
    connect(this, &QLineEdit::textEdited, this, &LyricEditBox::widen);
    connect(this, &QLineEdit::textChanged, this, &LyricEditBox::showRoom);

    // The note is a child of the box's parent, not of the box, so it can sit below the box's
    // rectangle; it must therefore be shown, raised and hidden on its own.
    roomNote_ = new QLabel(parent);
    roomNote_->setObjectName(QStringLiteral("GeCiRoom"));
    roomNote_->setAutoFillBackground(true);
    QPalette noteColours = roomNote_->palette();
    noteColours.setColor(QPalette::Window, QColor(255, 255, 225));
    noteColours.setColor(QPalette::WindowText, Qt::black);
    roomNote_->setPalette(noteColours);
    roomNote_->hide();
}

namespace {

// Setting this as the limit lets a verse of any length be typed.
constexpr int kNoLimit = 32767;  // QLineEdit's own maximum length

// A note's degree with its octave dots above or below.
QString noteDigit(const LyricBoxNote& note) {
    // Combining dot above for octaves up, dot below otherwise; degree 5 at octave -2 gives "5"
    // followed by two dots below, and octave 0 adds none.
    QString digit = QString::number(note.degree);
    const QChar dot = note.octave > 0 ? QChar(0x0307) : QChar(0x0323);
    for (int i = 0; i < std::abs(note.octave); ++i) {
        digit += dot;
    }
    return digit;
}

}  // namespace

// Builds a two-row table with one column per note: the digits on top, reached ones bold and the
// others grey, and under each the HTML-escaped word it gets; text for left-over syllables follows
// the table.
QString lyricBoxPreviewHtml(const LyricBoxPreview& preview) {
    QString digits;
    QString words;
    for (const LyricBoxNote& note : preview.notes) {
        const QString digit = noteDigit(note);
        digits += note.reached ? QStringLiteral("<td align=\"center\"><b>%1</b></td>").arg(digit)
                               : QStringLiteral(
                                     "<td align=\"center\"><font color=\"#999999\">"
                                     "%1</font></td>")
                                     .arg(digit);
        words += QStringLiteral("<td align=\"center\">%1</td>")
                     .arg(QString::fromStdString(note.word).toHtmlEscaped());
    }
    QString html = QStringLiteral(
                       "<table cellspacing=\"0\" cellpadding=\"2\"><tr>%1</tr><tr>%2</tr>"
                       "</table>")
                       .arg(digits, words);
    if (preview.leftOver > 0) {
        html += QString::fromStdString(tooManySyllablesMessage(preview.leftOver)).toHtmlEscaped();
    }
    return html;
}

void LyricEditBox::open(const QRect& place, const QString& words, int room) {
    // Cleared first, so showRoom counts characters and widen converts while this box is open.
    preview_ = nullptr;
    // QLineEdit cuts text longer than this limit, so the words set in showOver are cut to `room`
    // characters too.
    setMaxLength(room);
    roomNote_->setTextFormat(Qt::PlainText);
    showOver(place, words);
}

void LyricEditBox::openVerse(const QRect& place, const QString& words, Preview preview) {
    // Set before showOver, so the setText there already previews the verse instead of counting
    // characters.
    preview_ = std::move(preview);
    setMaxLength(kNoLimit);
    // The preview callback's text is shown as markup, while the count in open stays plain text.
    roomNote_->setTextFormat(Qt::RichText);
    showOver(place, words);
}

void LyricEditBox::showOver(const QRect& place, const QString& words) {
    // Esc puts these words back.
    opened_ = words;
    setGeometry(place);
    setText(words);
    // Called again because setText emits no textChanged when the box already holds the same words,
    // which would leave the note from the last opening.
    showRoom();
    // QRect::bottom is the last row inside the box, so the note starts on the first pixel row
    // under it, aligned with its left edge.
    roomNote_->move(place.left(), place.bottom() + 1);
    show();
    raise();
    roomNote_->show();
    roomNote_->raise();
    setFocus(Qt::OtherFocusReason);
}

void LyricEditBox::showRoom() {
    if (preview_) {
        roomNote_->setText(preview_(text()));
    } else {
        // With room 8 and 5 characters typed the note reads "还可输入 3 个字"; the clamp keeps it from
        // going negative.
        const auto left = std::max<qsizetype>(0, maxLength() - text().size());
        roomNote_->setText(QStringLiteral("还可输入 %1 个字").arg(left));
    }
    // Resizes the label to its new text, which can grow or shrink with each key.
    roomNote_->adjustSize();
}

void LyricEditBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            // Restoring the words goes through textChanged only, so the note updates but no
            // conversion runs before the box closes.
            setText(opened_);
            [[fallthrough]];
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Only a visible box reports being done, so a key reaching a hidden box emits nothing.
            if (isVisible()) {
                emit focusLost();
            }
            // Accepted, so Enter and Esc do not pass on to the parent widget.
            event->accept();
            return;
        default:
            QLineEdit::keyPressEvent(event);
    }
}

void LyricEditBox::hideEvent(QHideEvent* event) {
    roomNote_->hide();
    QLineEdit::hideEvent(event);
}

// The caret and the selection stay where they were: the conversion changes
// characters, never their number, except for characters that are dropped.
void LyricEditBox::widen(const QString& typed) {
    if (preview_) {
        return;  // a verse keeps its letters and spaces: they part its syllables
    }
    // The caret goes by address to keepGbkText, and the value it has afterwards is where the caret
    // is put back.
    int caret = cursorPosition();
    const int from = selectionStart();
    const int length = static_cast<int>(selectedText().size());
    const QString storable = keepGbkText(typed, encoder_, &caret);
    const std::u32string wide = toFullWidth(storable.toStdU32String());
    const QString shown = QString::fromStdU32String(wide);
    // Leaving the text alone when nothing changed keeps the caret, selection and undo history
    // untouched.
    if (shown == typed) {
        return;
    }
    // The blocker keeps setText from emitting textChanged for the converted text.
    const QSignalBlocker blocker(this);
    setText(shown);
    // The selection comes back only when there was one and keepGbkText kept every character;
    // otherwise the positions no longer match and only the caret is restored.
    if (from >= 0 && length > 0 && storable.size() == typed.size()) {
        setSelection(from, length);
    } else {
        setCursorPosition(caret);
    }
}

void LyricEditBox::focusOutEvent(QFocusEvent* event) {
    // Qt's own handling runs first, then a still-visible box reports that it is done.
    QLineEdit::focusOutEvent(event);
    if (isVisible()) {
        emit focusLost();
    }
}

}  // namespace lumora::gui
