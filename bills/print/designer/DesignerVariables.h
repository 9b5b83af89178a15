// What the designer knows of a template's bill kind: the report variables and name views that
// the kind's entry window and reprint set, each with a short description from the message table,
// the views a print needs (which the designer will not let go), and the sample values of the
// designer's page and test print.
#pragma once

#include "libs/report/ReportDocument.h"
#include "libs/report/ReportExpression.h"

#include <QHash>
#include <QList>
#include <QString>

class ReportEngine;

struct DesignerVariable
{
    enum class Kind { Text, Amount, Date, Integer, Boolean, View };
    QString name;
    Kind kind = Kind::Text;
    QString description;
    bool required = false; // a view the print looks up and refuses to print without
};

// The variables and views of a bill type code ("001" cheque ... "007" courier), then the
// template's own dictionary entries that the kind does not set.
QList<DesignerVariable> designerVariables(const QString &billTypeCode, const ReportDocument &document);

// The sample amount: as many digits as the template's smallest box of amount cells holds, so
// that every cell shows one ("12345678.90" in eleven cells with the symbol); 1234.56 without one.
QString designerSampleAmount(const ReportDocument &document);
// 1, 2, 3, … (0 after 9) in `integers` places and `decimals` more after the point: a digit in
// every cell of an amount box, from the highest digit to the last decimal ("123.45").
QString countingDigits(int integers, int decimals);
// The sample value of a variable as the designer shows and test-prints it.
ReportValue designerSampleValue(const DesignerVariable &v, const QString &amount);
void setDesignerSamples(ReportEngine &engine, const QList<DesignerVariable> &variables, const ReportDocument &document);

// Evaluates object contents with the sample values (and the template's stored variables), for
// the designer's checks of texts that do not fit.
class DesignerSampleEvaluator : public ReportEvaluator
{
public:
    DesignerSampleEvaluator(const ReportDocument &document, const QList<DesignerVariable> &variables);
    ReportValue variable(const QString &name) override;
    bool userFunction(const QString &name, ReportFunctionCall &call, ReportValue &result) override;

private:
    const ReportDocument &m_document;
    QHash<QString, ReportValue> m_samples;
    int m_depth = 0;
};

// Whether a text object's content, with the sample values, fits its box as printed (at its
// size, or shrunk no lower than the engine's floor when it may shrink); a box without width or
// height holds no text.
bool designerTextOverflows(const ReportObject &o, DesignerSampleEvaluator &evaluator);
