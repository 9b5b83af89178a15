#include "app/Application.h"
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
