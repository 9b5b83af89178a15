// Runs the program's start-up exactly as main() does and quits as soon as the log-in dialog
// has been shown. Time it against bench_startup_bare, e.g. from the program folder:
//   hyperfine -w 3 'QT_QPA_PLATFORM=offscreen ./bench_startup' 'QT_QPA_PLATFORM=offscreen ./bench_startup_bare'
// A start-up that shows a message (pj.mdb missing, a table that cannot be opened...) is no
// start-up to time: the benchmark then ends at once with status 1 and the message on stderr,
// instead of waiting for somebody to close the box.
#include "app/Application.h"
#include "app/LoginUnit.h"
#include "data/DataMUnit.h"
#include "data/MessageTable.h"
#include "data/MsgBox.h"
#include "libs/dataset/DbError.h"

#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "bench_startup: %s\n", why.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1); // a modal box may be open: nothing of the program runs on
}

class FailingMessages : public MessageBoxes
{
public:
    void show(const QString &text, int) override { fail(QStringLiteral("start-up showed a message: ") + text); }
    bool askYesNo(const QString &text) override { fail(QStringLiteral("start-up asked a question: ") + text); }
};

} // namespace

int main(int argc, char **argv)
{
    TallyApplication app(argc, argv);
    QApplication::setApplicationName(AppTitleName);
    setMessageBoxes(std::make_unique<FailingMessages>());
    // Any other window that waits for an answer: give up rather than wait for ever.
    QTimer::singleShot(60000, [] { fail(QStringLiteral("start-up did not reach the log-in dialog within 60 s")); });

    TDataM dataModule;
    DataM = &dataModule;
    try {
        if (dataModule.DataModuleCreate() != TDataM::StartResult::Ready)
            fail(QStringLiteral("start-up ended before the log-in (a pending upgrade?)"));
        DataM->CompanyTable->open();
        Tlogin_frm dialog;
        if (LoginResult == 3)
            fail(QStringLiteral("the log-in dialog could not be prepared"));
        dialog.show();
        QTimer::singleShot(0, &app, &QApplication::quit); // after the first show has been processed
        return app.exec();
    } catch (const DbError &e) {
        fail(QStringLiteral("start-up failed: ") + e.message());
    }
}
