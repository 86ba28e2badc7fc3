/*
 * Gives the running application its name and installs Qt's own Chinese translation once. It
 * returns false when no application object exists yet or when the translation file cannot be
 * loaded.
 */
#include "ApplicationSetup.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

bool SetUpApplication()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    QCoreApplication::setApplicationName(u"Pluvenor"_s);
    const QString name = u"qtbase_zh_CN"_s;
    // The translator is looked up by its object name, so a second call installs no duplicate and
    // still reports success.
    if (app->findChild<QTranslator *>(name, Qt::FindDirectChildrenOnly))
        return true;
    auto *translator = new QTranslator(app);
    translator->setObjectName(name);
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // A translator that failed to load is removed, so a later call can try again and no empty
        // translator stays a child of the application.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace pluvenor
