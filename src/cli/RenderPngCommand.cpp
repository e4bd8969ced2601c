/*
 * Defines render-png, which draws a song's score view into an offscreen picture and saves it as
 * PNG. Options are gathered into a shared RenderOptions. Size and zoom text are checked during
 * parsing and parsed again at run time. renderPng opens the song before starting Qt. It then
 * builds a QGuiApplication on the offscreen platform and paints the view with MPaintAll into a
 * QtCanvas. Finally it encodes the picture in memory and writes the bytes with
 * writeFileAtomically.
 */
#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <iostream>
#include <memory>
#include <span>

#include "cli/CliUiHost.h"
#include "cli/Command.h"
#include "files/AtomicFile.h"
#include "gui/view/QtCanvas.h"
#include "gui/view/ScoreFont.h"
#include "model/Song.h"
#include "view/Renderer.h"
#include "view/ViewGeometry.h"
#include "view/Zoom.h"

namespace lumora::cli {

namespace {

constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;
constexpr int kMaxSurfaceSide = 8192;
constexpr int kMaxVScroll = 16;  // the vertical scroll bar's range: 16 brings line 20 onto row 4

// Splits at the first 'x', so "800x600" gives 800 by 600. Each side must lie in 1..8192.
QSize parseSize(const std::string& text) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos) {
        throw UsageError{"--size must be WIDTHxHEIGHT in pixels, not '" + text + "'"};
    }
    return {parseNumber(text.substr(0, x), 1, kMaxSurfaceSide, "--size width"),
            parseNumber(text.substr(x + 1), 1, kMaxSurfaceSide, "--size height")};
}

struct RenderOptions {
    std::string in;
    std::string png;
    int hscroll = 0;
    int vscroll = 0;
    std::string size;
    int zoom = kActualSize;
};

int parseZoom(const std::string& text) {
    // The range check uses the first and last zoom levels; isZoomLevel then rejects values inside
    // that range that are not levels.
    const int percent = parseNumber(text, kZoomLevels.front(), kZoomLevels.back(), "--zoom");
    if (!isZoomLevel(percent)) {
        throw UsageError{"--zoom must be one of 100, 125, 150, 200, 250 and 300, not '" + text +
                         "'"};
    }
    return percent;
}

int renderPng(const RenderOptions& o) {
    const QSize size = o.size.empty() ? QSize(kDefaultWidth, kDefaultHeight) : parseSize(o.size);
    const int hscroll = o.hscroll;
    const int vscroll = o.vscroll;
    CliUiHost ui;
    Song song;
    if (!openSongFile(song, ui, o.in, "render-png")) {
        return kExitFileError;
    }

    // Fonts and pictures need a GUI application, but no screen. Qt's general warnings (such as
    // a missing XDG_RUNTIME_DIR, which the offscreen platform does not need) would only clutter
    // stderr, which carries the command's own messages.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
    // QGuiApplication keeps references to argc and argv, so they must outlive app. Here they last
    // to the end of this function, as app does.
    int argc = 1;
    char name[] = "lumora-cli";
    char* argv[] = {name, nullptr};
    const QGuiApplication app(argc, argv);

    const ViewLayout layout = zoomedLayout(measureViewLayout(), o.zoom);
    QtCanvas canvas(size);
    // The last column and row shown come from LastViewColumn and LastViewRow. Both use the surface
    // size in twips and the zoomed layout's column width and line height.
    const ViewPort view{static_cast<std::int16_t>(hscroll), static_cast<std::int16_t>(vscroll),
                        LastViewColumn(size.width() * kTwipsPerPixel, layout.ColumnWidth),
                        LastViewRow(size.height() * kTwipsPerPixel, layout.LineHeight)};
    MPaintAll(song, layout, view, canvas);

    // The picture is encoded into memory first, so a failed encode leaves any existing file
    // untouched.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!canvas.image().save(&buffer, "PNG")) {
        std::cerr << "lumora-cli render-png: the picture could not be encoded as PNG\n";
        return kExitFileError;
    }
    std::string error;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(png.constData());
    if (!writeFileAtomically(o.png, std::span(bytes, static_cast<std::size_t>(png.size())),
                             error)) {
        std::cerr << "lumora-cli render-png: " << error << '\n';
        return kExitFileError;
    }
    return kExitOk;
}

}  // namespace

Run defineRenderPng(CLI::App& command) {
    auto o = std::make_shared<RenderOptions>();
    addSongArgument(command, o->in);
    command.add_option("OUT.png", o->png, "the picture to write")->required();
    addNumberOption(command, "--hscroll", o->hscroll, 0, kLastColumn, "the first column shown");
    addNumberOption(command, "--vscroll", o->vscroll, 0, kMaxVScroll,
                    "put line N + 2 on the third row");
    command.add_option("--size", o->size, "the drawing surface in pixels (1280x720)")
        ->type_name("WxH")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(checkedBy(parseSize));
    // A callback is used so the stored value is the parsed percent. The check repeats parseZoom so
    // bad text is reported while parsing.
    command
        .add_option_function<std::string>(
            "--zoom", [o](const std::string& text) { o->zoom = parseZoom(text); },
            "the zoom level in percent: 100 (the default), 125, 150, 200, 250 or 300")
        ->type_name("PERCENT")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(checkedBy([](const std::string& text) { parseZoom(text); }));
    return [o] { return renderPng(*o); };
}

}  // namespace lumora::cli
