// What Qt itself shows follows the program's language, whatever the machine's locale: Qt's own
// texts (standard buttons, file and print dialogs, edit menus), the locale (month and weekday
// names, the calendar), the interface font (the Chinese face of the language, so that Han
// characters never take another language's shapes) and the order the grids sort texts in
// (the database connections' collation). Stored values and the process's fixed date
// formats do not depend on any of it.
#pragma once

#include <QString>
#include <QStringList>

// Applies a language (0 Simplified, 1 Traditional) to the application; runs at start-up and
// at every language switch. Without a GUI application only the locale and Qt's texts change.
void ApplyInterfaceLanguage(int language);

// Qt's own views format some dates by the machine's locale (the file dialogs' dates): the
// process takes Chinese dates, whose figures read the same in both languages. Call before
// the application object exists.
void UseChineseSystemLocale();

// The font families tried for the interface of a language, in order; the first one installed
// is the face the interface uses.
QStringList InterfaceFontFamilies(int language);
// The family of those that is installed ("" when none is: the platform's default stays).
QString InterfaceFontFamily(int language);
// A face named for one script in its version for a language's script ("Noto Sans CJK SC" is
// "Noto Sans CJK TC" in Traditional and back); a face of no script stays as it is.
QString FontFamilyInLanguage(const QString &family, int language);
