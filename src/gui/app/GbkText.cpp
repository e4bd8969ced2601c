/*
 * Reduces text to what the GBK encoder accepts. keepGbkText first tries the whole string at once
 * and returns it unchanged if that works. Otherwise it tests each character on its own, counting a
 * surrogate pair as one character, and moves the caller's cursor left by the units dropped before
 * it. GbkValidator runs this on every edit and always answers Acceptable, so the box never refuses
 * input; it only loses the characters GBK cannot encode.
 */
#include "gui/app/GbkText.h"

#include <QLineEdit>

#include <algorithm>

namespace lumora {

namespace {

bool encodable(const QString& text, GbkEncoder& encoder) {
    const QByteArray utf8 = text.toUtf8();
    return encoder.encode(std::string_view(utf8.constData(), utf8.size())).has_value();
}

}  // namespace

QString keepGbkText(const QString& text, GbkEncoder& encoder, int* pos) {
    if (encodable(text, encoder)) {
        return text;
    }
    QString kept;
    kept.reserve(text.size());
    int newPos = pos != nullptr ? *pos : 0;
    for (qsizetype i = 0; i < text.size();) {
        // A character outside the BMP is a surrogate pair; a lone surrogate
        // becomes U+FFFD in UTF-8, which GBK lacks, so it is dropped too.
        qsizetype length = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            length = 2;
        }
        const QString character = text.mid(i, length);
        if (encodable(character, encoder)) {
            kept += character;
        } else if (pos != nullptr && i < *pos) {
            // Example: "aXb" with pos 3 and X unencodable gives pos 2. The min stops a pair that
            // straddles pos from moving the cursor back past i.
            newPos -= static_cast<int>(std::min<qsizetype>(length, *pos - i));
        }
        i += length;
    }
    if (pos != nullptr) {
        *pos = newPos;
    }
    return kept;
}

GbkValidator::GbkValidator(QObject* parent) : QValidator(parent) {}

QValidator::State GbkValidator::validate(QString& input, int& pos) const {
    input = keepGbkText(input, encoder_, &pos);
    return Acceptable;
}

void acceptOnlyGbk(QLineEdit* box) {
    box->setValidator(new GbkValidator(box));
}

}  // namespace lumora
