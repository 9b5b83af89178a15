// Program entry: the data module, the log-in, then the main window and the message loop.
#include "app/Application.h"
#include "app/BillClasses.h"
#include "app/LoginUnit.h"
#include "app/MainUnit.h"
#include "data/DataMUnit.h"
#include "data/InterfaceLanguage.h"
#include "data/MessageTable.h"
#include "ui/BillRegistry.h"

int main(int argc, char **argv)
{
    UseChineseSystemLocale();
    TallyApplication app(argc, argv);
    QApplication::setApplicationName(AppTitleName);

    TDataM dataModule;
    DataM = &dataModule;
    const TDataM::StartResult started = dataModule.DataModuleCreate();
    if (started != TDataM::StartResult::Ready)
        return started == TDataM::StartResult::UpdatePending ? 0 : 1;

    if (!ShowLogin())
        return 0;

    RegisterBillClasses();
    int result = 0;
    {
        TMainFrm mainWindow;
        mainWindow.showMaximized();
        result = app.exec();
    }
    UnregisterAllBillClasses();
    return result;
}
