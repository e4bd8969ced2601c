#pragma once

#include <QtTest>
#include <memory>

#include "ScriptedServices.h"
#include "gui/app/MainWindow.h"
#include "gui/view/DrawingSurface.h"
#include "playback/NullOut.h"

// A main window with scripted dialogs and a silent MIDI output, shown on the
// offscreen platform, and clicks on cells of its drawing surface.
class WindowFixture {
  protected:
    ScriptedServices* services = nullptr;
    std::unique_ptr<lumora::gui::MainWindow> window;

    void openWindow() {
        auto scripted = std::make_unique<ScriptedServices>();
        services = scripted.get();
        window = std::make_unique<lumora::gui::MainWindow>(std::move(scripted),
                                                           std::make_unique<lumora::NullOut>());
        window->resize(1280, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    lumora::Song& song() { return window->song(); }

    // The middle of a view cell of the drawing surface.
    QPoint cellCentre(int column, int row) const {
        const auto& layout = window->layout();
        return {column * layout.ColumnWidth / 15 + layout.ColumnWidth / 30,
                row * layout.LineHeight / 15 + layout.LineHeight / 30};
    }
    void clickCell(int column, int row) {
        QTest::mouseClick(window->EDITWINDOW, Qt::LeftButton, Qt::NoModifier,
                          cellCentre(column, row));
    }
    // With no tool a click past the last bar only moves the cursor; with a
    // note tool (the rest, key 0) it adds a measure. The tool is put down again.
    void addMeasureByClick(int column, int row) {
        QTest::keyClick(window->EDITWINDOW, Qt::Key_0);
        clickCell(column, row);
        QTest::keyClick(window->EDITWINDOW, Qt::Key_Escape);
    }
};
