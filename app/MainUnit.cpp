#include "app/MainUnit.h"
#include "data/Globals.h"
#include "data/MessageTable.h"

#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>

TMainFrm::TMainFrm(QWidget *parent) : QMainWindow(parent), m_mdi(new QMdiArea(this))
{
    setCentralWidget(m_mdi);
    setWindowTitle(AppTitleName + u'(' + CurrentCompanyName + u')');
    statusBar()->addWidget(new QLabel(SCnUserName + CurrentUser, this));
    statusBar()->addWidget(new QLabel(SCnCompanyName + CurrentCompanyName, this));
    resize(1024, 700);
}
