#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "view/SheetCanvas.h"

namespace lumora {

// The fonts behind the faces of an engraved sheet: bold DejaVu Sans digits (Debian's
// fonts-dejavu-core, which also has the music signs ♯ ♭ ♮ ♩), DejaVu Serif italics, and the
// Song-style Chinese face of the score for words.
QFont sheetFont(SheetFace face, double pixelSize);

// Text sizes measured with those fonts. Needs a QGuiApplication.
class QtSheetMetrics final : public SheetMetrics {
  public:
    QtSheetMetrics();

    double width(std::string_view utf8, const SheetFont& font) const override;
    double digitHeight() const override { return digitHeight_; }

  private:
    const QFontMetricsF& metricsOf(const SheetFont& font) const;

    double digitHeight_ = 0.73;
    // A sheet asks for a handful of fonts thousands of times.
    mutable std::map<std::pair<SheetFace, double>, QFontMetricsF> metrics_;
    mutable std::map<std::tuple<SheetFace, double, std::string>, double, std::less<>> widths_;
};

// An engraved page drawn with a painter whose device has dotsPerPoint dots to the point, from
// the device's top-left corner. Text stays text and shapes stay vectors on a PDF or printer.
class SheetPainterCanvas final : public SheetCanvas {
  public:
    SheetPainterCanvas(QPainter& painter, double dotsPerPoint);

    void text(double x, double baseline, std::string_view utf8, const SheetFont& font) override;
    void fillRect(double x, double y, double width, double height) override;
    void fillDot(double centreX, double centreY, double radius) override;
    void fillPath(const SheetPath& path) override;
    void strokePath(const SheetPath& path, double width) override;

  private:
    QPointF device(double x, double y) const { return {x * scale_, y * scale_}; }

    QPainter& painter_;
    double scale_;
    QHash<quint64, QFont> fonts_;
};

}  // namespace lumora
