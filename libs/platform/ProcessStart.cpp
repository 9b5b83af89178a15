/*
 * Keeps one replaceable starter in a function-local static; startDetached calls whatever was
 * installed last, by default QProcess::startDetached with no arguments.
 */
#include "libs/platform/ProcessStart.h"

#include <QProcess>

namespace {
std::function<bool(const QString &)> &starter()
{
    static std::function<bool(const QString &)> s = [](const QString &program) {
        return QProcess::startDetached(program, {});
    };
    return s;
}
} // namespace

bool startDetached(const QString &program)
{
    return starter()(program);
}

void setProcessStarter(std::function<bool(const QString &)> s)
{
    starter() = std::move(s);
}
