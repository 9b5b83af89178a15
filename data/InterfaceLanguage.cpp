#include "data/InterfaceLanguage.h"

#include "libs/dataset/TextCollation.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>

#include <memory>

namespace {

std::unique_ptr<QTranslator> g_qtTexts;

// Texts of Qt that its Chinese catalogues lack (the kinds of files in the file dialogs), by
// context and source text: Simplified, Traditional.
struct MissingQtText
{
    const char *context;
    const char *source;
    const char16_t *simplified;
    const char16_t *traditional;
};
constexpr MissingQtText MissingQtTexts[] = {
    {"QAbstractFileIconProvider", "Folder", u"文件夹", u"資料夾"},
    {"QAbstractFileIconProvider", "File", u"文件", u"檔案"},
    {"QAbstractFileIconProvider", "%1 File", u"%1 文件", u"%1 檔案"},
    {"QAbstractFileIconProvider", "Drive", u"驱动器", u"磁碟機"},
    {"QAbstractFileIconProvider", "Shortcut", u"快捷方式", u"捷徑"},
    {"QAbstractFileIconProvider", "Alias", u"替身", u"替身"},
};

class MissingQtTextsTranslator : public QTranslator
{
public:
    bool traditional = false;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        for (const MissingQtText &t : MissingQtTexts)
            if (qstrcmp(context, t.context) == 0 && qstrcmp(source, t.source) == 0)
                return QString::fromUtf16(traditional ? t.traditional : t.simplified);
        return QString();
    }
};

MissingQtTextsTranslator *missingQtTexts()
{
    static MissingQtTextsTranslator *translator = [] {
        auto *t = new MissingQtTextsTranslator;
        QCoreApplication::installTranslator(t);
        return t;
    }();
    return translator;
}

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

QString FontFamilyInLanguage(const QString &family, int language)
{
    const QString from = language == 1 ? QStringLiteral(" SC") : QStringLiteral(" TC");
    if (!family.endsWith(from))
        return family;
    return family.chopped(from.size()) + (language == 1 ? QStringLiteral(" TC") : QStringLiteral(" SC"));
}

void UseChineseSystemLocale()
{
    // LC_ALL would override the category below: what it names stays the language of the rest.
    const QByteArray all = qgetenv("LC_ALL");
    if (!all.isEmpty()) {
        qunsetenv("LC_ALL");
        if (qEnvironmentVariableIsEmpty("LANG"))
            qputenv("LANG", all);
    }
    qputenv("LC_TIME", "zh_CN.UTF-8");
}

void ApplyInterfaceLanguage(int language)
{
    const QLocale locale = localeOf(language);
    QLocale::setDefault(locale);
    missingQtTexts()->traditional = language == 1;
    loadQtTexts(locale);
    // Grids sort texts as the language reads them: pinyin, or a Traditional locale's strokes.
    TextCollation::setLocale(language == 1 ? QStringLiteral("zh_TW") : QStringLiteral("zh_CN"));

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
