// Runs the program's start-up exactly as main() does and quits as soon as the log-in dialog
// has been shown. Time it against bench_startup_bare, e.g. from the program folder:
//   hyperfine -w 3 'QT_QPA_PLATFORM=offscreen ./bench_startup' 'QT_QPA_PLATFORM=offscreen ./bench_startup_bare'
#include "app/Application.h"
#include "app/LoginUnit.h"
#include "data/DataMUnit.h"
#include "data/MessageTable.h"

#include <QTimer>

int main(int argc, char **argv)
{
    TallyApplication app(argc, argv);
    QApplication::setApplicationName(AppTitleName);
    TDataM dataModule;
    DataM = &dataModule;
    if (dataModule.DataModuleCreate() != TDataM::StartResult::Ready)
        return 1;
    DataM->CompanyTable->open();
    Tlogin_frm dialog;
    dialog.show();
    QTimer::singleShot(0, &app, &QApplication::quit); // after the first show has been processed
    return app.exec();
}
