// Starting another program without waiting for it.
#pragma once

#include <QString>
#include <functional>

// Starts the program detached; false when it could not be started.
// Tests replace the starter to observe what would have run.
bool startDetached(const QString &program);
void setProcessStarter(std::function<bool(const QString &)> starter);
