// The fourteen bill-window classes by the names the bill types store, registered with the
// bill registry when the program starts. A class whose window is not built yet opens a
// placeholder that says which template it serves.
#pragma once

#include <QWidget>

class QLabel;

// The class names of the entry and query windows, as Basic_PJ_Type stores them.
QStringList BillClassNames();

// Registers every bill-window class (before the main window exists).
void RegisterBillClasses();

// A stand-in child window for a bill class whose window is still to come.
class TBillPlaceholderFrm : public QWidget
{
    Q_OBJECT
public:
    TBillPlaceholderFrm(const QString &className, QWidget *parent = nullptr);

    QString className() const { return m_className; }
    QString templateCode() const { return m_templateCode; }

private:
    QString m_className;
    QString m_templateCode;
    QLabel *m_text;
};
