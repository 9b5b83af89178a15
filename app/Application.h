// The application object. User actions run inside runUserAction; notify() is only the last
// net, so that an error a handler forgot never unwinds through Qt's event loop.
#pragma once

#include <QApplication>

class TallyApplication : public QApplication
{
public:
    TallyApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
