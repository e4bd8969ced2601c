#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPageSize>
#include <QString>
#include <algorithm>
#include <cctype>
#include <iostream>
#include <string>
#include <vector>

#include "cli/CliUiHost.h"
#include "cli/Command.h"
#include "gui/view/SheetOutput.h"
#include "model/Song.h"

namespace lumora::cli {

namespace {

constexpr int kDefaultDpi = 150;
// A page of A4 at 600 dpi is already a picture of 35 million pixels.
constexpr int kMinDpi = 30;
constexpr int kMaxDpi = 600;

QPageSize parsePage(const std::string& text) {
    std::string name = text;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name == "a4") {
        return QPageSize(QPageSize::A4);
    }
    if (name == "letter") {
        return QPageSize(QPageSize::Letter);
    }
    throw UsageError{"--page must be A4 or Letter, not '" + text + "'"};
}

// Runs work with a GUI application, which fonts and pictures need, but no screen. Qt's general
// warnings would only clutter stderr, which carries the command's own messages.
template <typename Work>
bool offscreen(Work&& work) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
    int argc = 1;
    char name[] = "lumora-cli";
    char* argv[] = {name, nullptr};
    const QGuiApplication app(argc, argv);
    return work();
}

struct SheetArgs {
    std::vector<std::string> files;
    QPageSize page{QPageSize::A4};
    int dpi = kDefaultDpi;
};

SheetArgs parseSheetArgs(Args args, bool withDpi) {
    SheetArgs parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--page") {
            parsed.page = parsePage(optionValue(args, i));
        } else if (withDpi && args[i] == "--dpi") {
            parsed.dpi = parseNumber(optionValue(args, i), kMinDpi, kMaxDpi, "--dpi");
        } else if (args[i].starts_with("--")) {
            throw UsageError{"unknown option " + args[i]};
        } else {
            parsed.files.push_back(args[i]);
        }
    }
    return parsed;
}

}  // namespace

int runExportPdf(Args args) {
    const SheetArgs parsed = parseSheetArgs(args, false);
    if (parsed.files.size() != 2) {
        throw UsageError{"export-pdf takes a song file and a PDF file"};
    }
    CliUiHost ui;
    Song song;
    if (!openSongFile(song, ui, parsed.files[0], "export-pdf")) {
        return kExitFileError;
    }
    QString error;
    if (!offscreen([&] {
            return writeSheetPdf(song,
                                 QFile::decodeName(QByteArray::fromStdString(parsed.files[1])),
                                 parsed.page, error);
        })) {
        std::cerr << "lumora-cli export-pdf: " << error.toStdString() << '\n';
        return kExitFileError;
    }
    return kExitOk;
}

int runExportPages(Args args) {
    const SheetArgs parsed = parseSheetArgs(args, true);
    if (parsed.files.size() != 2) {
        throw UsageError{"export-pages takes a song file and a folder"};
    }
    CliUiHost ui;
    Song song;
    if (!openSongFile(song, ui, parsed.files[0], "export-pages")) {
        return kExitFileError;
    }
    QString error;
    if (!offscreen([&] {
            return writeSheetPages(song,
                                   QFile::decodeName(QByteArray::fromStdString(parsed.files[1])),
                                   parsed.dpi, error, parsed.page) >= 0;
        })) {
        std::cerr << "lumora-cli export-pages: " << error.toStdString() << '\n';
        return kExitFileError;
    }
    return kExitOk;
}

}  // namespace lumora::cli
