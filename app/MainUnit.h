// The main window: the MDI frame that holds the bill windows.
#pragma once

#include <QMainWindow>

class QMdiArea;

class TMainFrm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainFrm(QWidget *parent = nullptr);
    QMdiArea *mdiArea() const { return m_mdi; }

private:
    QMdiArea *m_mdi;
};
