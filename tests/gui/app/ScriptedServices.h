#pragma once

#include <QPrinter>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <vector>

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
    void openUrl(const QUrl& url) override { urls.push_back(url); }
    // The print dialog: confirmed with the printer writing PDF to printPath, or cancelled
    // when printPath is empty.
    bool choosePrinter(QPrinter& printer) override {
        ++printDialogs;
        if (printPath.isEmpty()) {
            return false;
        }
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printPath);
        return true;
    }

    // Paths the file dialogs hand back, oldest first; none left is a cancel.
    std::deque<QString> paths;
    lumora::gui::SaveChangesAnswer saveAnswer = lumora::gui::SaveChangesAnswer::Cancel;

    std::vector<Message> messages;
    std::vector<FileRequest> fileRequests;
    std::vector<QUrl> urls;
    int questions = 0;
    int printDialogs = 0;
    QString printPath;

  private:
    QString takePath() {
        if (paths.empty()) {
            return {};
        }
        QString path = paths.front();
        paths.pop_front();
        return path;
    }
};
