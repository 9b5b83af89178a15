#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

TestEnvironment::TestEnvironment()
{
    auto reg = std::make_unique<MemoryRegistry>();
    registry = reg.get();
    setRegistry(std::move(reg));
    auto boxes = std::make_unique<ScriptedMessages>();
    messages = boxes.get();
    setMessageBoxes(std::move(boxes));
}

QString ProgramFolder::builtFolder()
{
    return qEnvironmentVariable("TALLYFERN_PROGRAM_DIR");
}

ProgramFolder::ProgramFolder()
{
    const QString from = builtFolder();
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString rel = QDir(from).relativeFilePath(src);
        if (QFileInfo(src).isExecutable() && !rel.contains(u'.'))
            continue; // the program itself is not needed
        QDir().mkpath(QFileInfo(path() + rel).absolutePath());
        QFile::copy(src, path() + rel);
        QFile(path() + rel).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
}
