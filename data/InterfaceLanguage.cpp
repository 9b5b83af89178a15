#include "data/InterfaceLanguage.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>

#include <memory>

namespace {

std::unique_ptr<QTranslator> g_qtTexts;

QLocale localeOf(int language)
{
    return language == 1 ? QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan)
                         : QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
}

void loadQtTexts(const QLocale &locale)
{
    if (g_qtTexts) {
        QCoreApplication::removeTranslator(g_qtTexts.get());
        g_qtTexts.reset();
    }
    auto translator = std::make_unique<QTranslator>();
    const QString name = QStringLiteral("qtbase_") + (locale.territory() == QLocale::Taiwan ? QStringLiteral("zh_TW") : QStringLiteral("zh_CN"));
    // Debian installs Qt's catalogues with Qt; a copy beside the program serves a machine where
    // they are missing.
    for (const QString &folder : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                  QCoreApplication::applicationDirPath() + QStringLiteral("/translations")}) {
        if (translator->load(name, folder)) {
            QCoreApplication::installTranslator(translator.get());
            g_qtTexts = std::move(translator);
            return;
        }
    }
}

} // namespace

QStringList InterfaceFontFamilies(int language)
{
    if (language == 1)
        return {QStringLiteral("Noto Sans CJK TC"), QStringLiteral("Noto Sans TC"), QStringLiteral("Source Han Sans TC"),
                QStringLiteral("Noto Sans CJK HK"), QStringLiteral("AR PL UMing TW"), QStringLiteral("WenQuanYi Zen Hei")};
    return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"), QStringLiteral("Source Han Sans SC"),
            QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("AR PL UMing CN")};
}

QString InterfaceFontFamily(int language)
{
    const QStringList installed = QFontDatabase::families();
    for (const QString &family : InterfaceFontFamilies(language))
        if (installed.contains(family, Qt::CaseInsensitive))
            return family;
    return QString();
}

void ApplyInterfaceLanguage(int language)
{
    const QLocale locale = localeOf(language);
    QLocale::setDefault(locale);
    loadQtTexts(locale);

    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    // Windows that exist take the new locale as new ones do (a control given a locale of its
    // own keeps it).
    for (QWidget *window : QApplication::topLevelWidgets())
        if (!window->testAttribute(Qt::WA_SetLocale))
            window->unsetLocale();
    const QString family = InterfaceFontFamily(language);
    if (family.isEmpty())
        return;
    QFont font = QApplication::font();
    // The other installed faces stay behind it, so a character the face lacks still shows.
    QStringList families = InterfaceFontFamilies(language);
    families.removeAll(family);
    families.prepend(family);
    font.setFamilies(families);
    QApplication::setFont(font);
}
