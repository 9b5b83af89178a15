// Program entry: the data module, the log-in, then the main window and the message loop.
#include "app/Application.h"
#include "app/BillClasses.h"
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
    if (const std::optional<int> status = startUp(dataModule))
        return *status;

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
