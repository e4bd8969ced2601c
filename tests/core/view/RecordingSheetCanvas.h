/*
 * Records what an engraved page draws on a SheetCanvas. Each call is kept in double coordinates in
 * its own list, in the order the calls came. There is no clear, so one instance records one
 * drawing pass. drawn() totals the five lists, and a result of zero means nothing was drawn.
 */
#pragma once

#include <string>
#include <vector>

#include "view/SheetCanvas.h"

namespace lumora::test {

// Keeps what an engraved page draws, in the order drawn.
class RecordingSheetCanvas final : public SheetCanvas {
  public:
    // Positioned by its baseline, not its top, with the font copied as given.
    struct Text {
        double x = 0.0;
        double baseline = 0.0;
        std::string text;
        SheetFont font;
    };
    struct Rect {
        double x = 0.0;
        double y = 0.0;
        double width = 0.0;
        double height = 0.0;
    };
    struct Dot {
        double x = 0.0;
        double y = 0.0;
        double radius = 0.0;
    };

    void text(double x, double baseline, std::string_view utf8, const SheetFont& font) override {
        texts.push_back({x, baseline, std::string(utf8), font});
    }
    void fillRect(double x, double y, double width, double height) override {
        rects.push_back({x, y, width, height});
    }
    void fillDot(double centreX, double centreY, double radius) override {
        dots.push_back({centreX, centreY, radius});
    }
    void fillPath(const SheetPath& path) override { paths.push_back(path); }
    void strokePath(const SheetPath& path, double width) override {
        strokes.push_back({path, width});
    }

    // Counts every recorded call across texts, rects, dots, filled paths and strokes.
    std::size_t drawn() const {
        return texts.size() + rects.size() + dots.size() + paths.size() + strokes.size();
    }

    std::vector<Text> texts;
    std::vector<Rect> rects;
    std::vector<Dot> dots;
    std::vector<SheetPath> paths;
    struct Stroke {
        SheetPath path;
        double width = 0.0;
    };
    std::vector<Stroke> strokes;
};

}  // namespace lumora::test
