#pragma once

#include <QPrinter>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "gui/app/ImportDialog.h"
#include "gui/app/WindowServices.h"

// Answers the main window's questions from a script and keeps what it was
// told, in place of message boxes, file dialogs and the browser.
class ScriptedServices : public lumora::gui::WindowServices {
  public:
    struct Message {
        QString text;
        QString title;
    };
    struct FileRequest {
        QString title;
        QString filter;
        QString proposedName;  // empty for the open dialog
    };

    void showMessage(const QString& text, const QString& title) override {
        messages.push_back({text, title});
    }
    lumora::gui::SaveChangesAnswer askSaveChanges() override {
        ++questions;
        return saveAnswer;
    }
    QString openFileName(const QString& title, const QString& filter) override {
        fileRequests.push_back({title, filter, {}});
        return takePath();
    }
    QString saveFileName(const QString& title, const QString& filter, const QString&,
                         const QString& proposedName) override {
        fileRequests.push_back({title, filter, proposedName});
        return takePath();
    }
    bool openUrl(const QUrl& url) override {
        urls.push_back(url);
        return browserOpens;
    }
    // The print dialog: confirmed with the printer writing PDF to printPath, or cancelled
    // when printPath is empty.
    bool choosePrinter(QPrinter& printer, lumora::SheetChoice& choice) override {
        ++printDialogs;
        offeredChoices.push_back(choice);
        if (printPath.isEmpty()) {
            return false;
        }
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printPath);
        if (!keepOfferedChoice) {
            choice = sheetChoice;
        }
        return true;
    }
    QString saveSheetFileName(const QString& title, const QString& filter,
                              const QString& proposedName, lumora::SheetChoice& choice) override {
        fileRequests.push_back({title, filter, proposedName});
        offeredChoices.push_back(choice);
        if (!keepOfferedChoice) {
            choice = sheetChoice;
        }
        return takePath();
    }
    // The import's dialog: answered with importKey, importMelody and importAllParts, or
    // with what it offered where they are not set; cancelled when cancelImportKey. A key
    // the reader found from the notes is kept in keyOffers too.
    std::optional<lumora::gui::ImportAnswer> chooseImport(
        const lumora::gui::ImportQuestion& question) override {
        importQuestions.push_back(question);
        if (!question.found.isEmpty()) {
            keyOffers.push_back({question.found, question.fifths});
        }
        if (cancelImportKey) {
            return std::nullopt;
        }
        if (confirmImportDialog) {
            return lumora::gui::ImportDialog(question).answer();
        }
        return lumora::gui::ImportAnswer{importKey.value_or(question.fifths),
                                         importMelody.value_or(question.melody), importAllParts};
    }
    // A progress box that cancels once cancelAt pages are done (never when negative).
    // The text boxes: answered from textAnswers, oldest first; none left is a cancel.
    std::optional<QString> askText(const QString& title, const QString& label,
                                   const QString& text) override {
        textQuestions.push_back({title, label, text});
        if (textAnswers.empty()) {
            return std::nullopt;
        }
        const TextAnswer answer = textAnswers.front();
        textAnswers.pop_front();
        if (answer.cancel) {
            return std::nullopt;
        }
        return answer.text;
    }
    std::unique_ptr<lumora::ProgressBox> showProgress(const QString& text) override {
        progressTexts.push_back(text);
        return std::make_unique<Progress>(*this);
    }

    struct KeyOffer {
        QString found;
        int fifths;
    };
    std::vector<KeyOffer> keyOffers;
    std::optional<int> importKey;
    std::optional<int> importMelody;
    bool importAllParts = false;
    // The import's own dialog confirmed as it opens, in place of the answers above.
    bool confirmImportDialog = false;
    std::vector<lumora::gui::ImportQuestion> importQuestions;
    bool cancelImportKey = false;
    // Paths the file dialogs hand back, oldest first; none left is a cancel.
    std::deque<QString> paths;
    lumora::gui::SaveChangesAnswer saveAnswer = lumora::gui::SaveChangesAnswer::Cancel;

    struct TextQuestion {
        QString title;
        QString label;
        QString offered;
    };
    struct TextAnswer {
        QString text;
        bool cancel = false;
    };
    std::deque<TextAnswer> textAnswers;
    std::vector<TextQuestion> textQuestions;

    std::vector<Message> messages;
    std::vector<FileRequest> fileRequests;
    std::vector<QUrl> urls;
    bool browserOpens = true;  // false: a desktop without a web browser
    int questions = 0;
    int printDialogs = 0;
    QString printPath;
    lumora::SheetChoice sheetChoice;
    // What the print and PDF dialogs were opened with; with keepOfferedChoice they are
    // confirmed as offered, as by a user who changes nothing there.
    std::vector<lumora::SheetChoice> offeredChoices;
    bool keepOfferedChoice = false;
    QStringList progressTexts;
    std::vector<std::pair<int, int>> progressSteps;  // (done, total) as the work reported them
    int cancelAt = -1;

  private:
    class Progress : public lumora::ProgressBox {
      public:
        explicit Progress(ScriptedServices& owner) : owner_(owner) {}
        bool step(int done, int total) override {
            owner_.progressSteps.emplace_back(done, total);
            return owner_.cancelAt < 0 || done < owner_.cancelAt;
        }

      private:
        ScriptedServices& owner_;
    };

    QString takePath() {
        if (paths.empty()) {
            return {};
        }
        QString path = paths.front();
        paths.pop_front();
        return path;
    }
};
