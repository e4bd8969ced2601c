#pragma once

#include <QIcon>
#include <QString>

namespace lumora::gui {

// The small pictures of the main toolbar's buttons, drawn by code, by the
// button's key ("New", "Open", "Save", "Cut", "Copy", "粘贴", "演奏", "快进",
// "停止", "暂停").
QIcon mainToolBarIcon(const QString& key);

}  // namespace lumora::gui
