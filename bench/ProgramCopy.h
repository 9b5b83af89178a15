// The benchmarks' copy of a program folder (databases, templates, language files; not the
// programs), private to the owner, so that a run never changes the build's own folder.
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

inline void copyProgramFolder(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString rel = QDir(from).relativeFilePath(src);
        if (QFileInfo(src).isExecutable() && !rel.contains(u'.'))
            continue;
        const QString target = QDir(to).filePath(rel);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(src, target);
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
}
