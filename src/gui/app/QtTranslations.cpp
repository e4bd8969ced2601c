/*
 * Loads Qt's qtbase translation for the locale from Qt's translations directory and installs it on
 * the application; if loading or installing fails, the translator is deleted and null is returned.
 */
#include "gui/app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace lumora::gui {

QTranslator* installQtTranslations(const QLocale& locale, QObject* owner) {
    auto* translator = new QTranslator(owner);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

}  // namespace lumora::gui
