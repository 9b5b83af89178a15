// The application object. User actions run inside runUserAction; notify() is only the last
// net, so that an error a handler forgot never unwinds through Qt's event loop.
#pragma once

#include <QApplication>
#include <optional>

class TDataM;

class TallyApplication : public QApplication
{
public:
    TallyApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Start-up up to the main window: the data module, then the log-in. The program's exit status
// when it ends there (0 after a pending upgrade or a log-in the user closed, 1 after a failure,
// whose message has been shown); no value once a user has logged in.
std::optional<int> startUp(TDataM &dataModule);
