/*
 * Runs every delivered event inside runUserAction and drives start-up. The data module must report
 * Ready before leftover backup work folders are removed and the log-in is shown. The log-in's
 * outcome becomes an exit status, or none once a user is in.
 */
#include "app/Application.h"
#include "app/LoginUnit.h"
#include "admin/ADOBackUP.h"
#include "data/DataMUnit.h"
#include "data/MsgBox.h"
#include "data/UserAction.h"
#include "libs/dataset/DbError.h"

TallyApplication::TallyApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TallyApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    runUserAction([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

std::optional<int> startUp(TDataM &dataModule)
{
    DataM = &dataModule;
    switch (dataModule.DataModuleCreate()) {
    case TDataM::StartResult::Ready:
        // Work folders of a backup or restore that was killed hold company data: gone now.
        TADOBackUP::RemoveLeftovers();
        break;
    case TDataM::StartResult::UpdatePending:
        return 0;
    case TDataM::StartResult::Ended:
        return 1;
    }
    if (ShowLogin())
        return std::nullopt;
    // A log-in that ended (3) exits with 1; any other failed outcome, such as a cancel (2), exits
    // with 0.
    return LoginResult == 3 ? 1 : 0;
}
