#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QStaticText>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "gui/view/CanvasFont.h"
#include "view/Canvas.h"

namespace lumora {

// The score's off-screen picture (TP1, TP2): a white QImage with black ink, drawn with QPainter.
// Pictures placed in twips are rounded to pixels with halves to the even neighbour.
// Positions are logical pixels; the image holds devicePixelRatio device pixels to each of
// them, so that on a high-density screen text and pictures are drawn at its resolution.
class QtCanvas final : public Canvas {
  public:
    explicit QtCanvas(QSize size, qreal devicePixelRatio = 1.0);
    ~QtCanvas() override;
    QtCanvas(const QtCanvas&) = delete;
    QtCanvas& operator=(const QtCanvas&) = delete;

    // A new white picture of the surface's size; the font size is kept.
    void resize(QSize size, qreal devicePixelRatio = 1.0);
    // In logical pixels.
    QSize size() const { return size_; }
    qreal devicePixelRatio() const { return image_.devicePixelRatio(); }
    // The picture with everything drawn so far.
    QImage& image();

    void clear() override;
    void setFontSize(double points) override;
    double fontSize() const override { return font_.points; }
    void text(int x, int y, std::string_view utf8) override;
    double textWidth(std::string_view utf8) const override;
    void line(int x1, int y1, int x2, int y2) override;
    void picture(SymbolPicture picture, int xTwips, int yTwips, int widthTwips,
                 int heightTwips) override;
    void tripletMark(int xTwips, int yTwips) override;
    // Enlarged pixel by pixel, so that the strokes of the "3" stay crisp.
    void scaledTripletMark(int xTwips, int yTwips, int sideTwips) override;
    void invertBox(int xTwips, int yTwips, int widthTwips, int heightTwips) override;
    // DejaVu Serif italic at the score font's pixel size.
    void italicText(int x, int y, std::string_view utf8, TextAnchor anchor) override;
    void boldItalicText(int x, int y, std::string_view utf8, TextAnchor anchor) override;
    double italicWidth(std::string_view utf8, bool bold) const override;
    void strokePath(const BezierPath& path, double width) override;

  private:
    // The painter stays open between operations; image() closes it.
    QPainter& painter();
    // A symbol picture stretched to a size in logical pixels, at the image's pixel ratio;
    // kept for the next cell of that size.
    const QImage& stretched(SymbolPicture picture, QSize size);
    const QImage& enlargedTripletMark(int side);
    void drawItalic(int x, int y, std::string_view utf8, TextAnchor anchor, bool bold);
    struct KeptText;
    // The text laid out in the italic or bold italic face at the score font's pixel size.
    const KeptText& italicLaidOut(std::string_view utf8, bool bold) const;

    struct StretchedPicture {
        SymbolPicture picture;
        QSize size;
        qreal ratio;
        QImage image;
    };

    QSize size_;
    QImage image_;
    QPainter painter_;
    CanvasFont font_;
    std::vector<StretchedPicture> stretched_;
    QImage tripletMark_;  // the last enlarged mark
    struct KeptText {
        std::string utf8;
        QStaticText text;
        int advance = 0;
    };
    static constexpr std::size_t kKeptTexts = 32;
    struct ItalicFace {
        int pixels = 0;
        QFont font;
        std::optional<QFontMetrics> metrics;
        std::vector<KeptText> texts;
    };
    mutable std::array<ItalicFace, 2> italics_;  // italic, bold italic
};

}  // namespace lumora
