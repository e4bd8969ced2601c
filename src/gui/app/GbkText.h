#pragma once

#include <QString>
#include <QValidator>

#include "files/GbkCodec.h"

class QLineEdit;

namespace lumora {

// The text without the characters GBK cannot encode. When pos is given, it is
// moved back by the UTF-16 units dropped before it.
QString keepGbkText(const QString& text, GbkEncoder& encoder, int* pos = nullptr);

// Song files store their text in GBK, so the boxes whose text ends up in a song
// drop whatever GBK cannot encode as it is typed or pasted, instead of failing
// at the save.
class GbkValidator : public QValidator {
    Q_OBJECT

  public:
    explicit GbkValidator(QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;

  private:
    mutable GbkEncoder encoder_;
};

void acceptOnlyGbk(QLineEdit* box);

}  // namespace lumora
