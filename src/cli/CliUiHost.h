#pragma once

#include <iostream>

#include "model/UiHost.h"

namespace lumora::cli {

// Message boxes become lines on stderr; the command goes on as the GUI would
// after the box is closed.
class CliUiHost : public RecordingUiHost {
  public:
    void showMessage(std::string_view text, std::string_view title) override {
        RecordingUiHost::showMessage(text, title);
        std::cerr << text << '\n';
    }
};

}  // namespace lumora::cli
