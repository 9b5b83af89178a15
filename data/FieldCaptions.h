// The clerk's name of a template's field: what the field prints, read from the variables its
// content uses and the descriptions of the bill kind's variables and views (the designer's
// variable list), in the language in use. The designer, the calibration page, the template
// loader's errors and the print's refusals all name fields so.
#pragma once

#include <QHash>
#include <QString>
#include <functional>

struct ReportObject;

// The descriptions of a bill type code's variables: one "name=text" line each, views written
// "@name=text"; empty for a code the program does not know.
QString billKindDescriptions(const QString &billTypeCode);

class FieldCaptions
{
public:
    explicit FieldCaptions(const QString &billTypeCode);

    // "出票日期·年", "收款人", "金额(大写)", "表单底图", …; never empty.
    QString caption(const ReportObject &object) const;
    // The description of a variable or a view as the variable list shows it, or the name when
    // the kind does not describe it.
    QString description(const QString &name, bool view = false) const;

private:
    QHash<QString, QString> m_variables; // folded name → description
    QHash<QString, QString> m_views;
};

// A caption function for the report engine and the template loader, reading the texts of the
// language in use each time it names a field.
std::function<QString(const ReportObject &)> fieldCaptioner(const QString &billTypeCode);
