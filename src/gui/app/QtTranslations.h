#pragma once

class QLocale;
class QObject;
class QTranslator;

namespace lumora::gui {

// Qt's own texts (the buttons of message boxes, the file and print dialogs)
// in the language of the locale, from the translations Qt installs with it.
// Installs them on the application and returns the translator, owned by
// owner; nothing when Qt has no translation for that language.
QTranslator* installQtTranslations(const QLocale& locale, QObject* owner);

}  // namespace lumora::gui
