/*
 * Sets up what each test needs before it touches the program. TestEnvironment swaps in the memory
 * registry and scripted message boxes. ProgramFolder copies the built program folder into a
 * temporary one. typeText drives a field through real key and input method events.
 */
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

TestEnvironment::TestEnvironment()
{
    auto reg = std::make_unique<MemoryRegistry>();
    // The raw pointers are taken before the move, so tests can still read and script the objects
    // the program now owns.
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
        // An executable whose relative path has no dot is skipped. Any file with a dot anywhere in
        // its path, a folder name included, is still copied.
        if (QFileInfo(src).isExecutable() && !rel.contains(u'.'))
            continue; // the program itself is not needed
        // What the program writes while someone tries it by hand (settings, print offsets, grid
        // layouts) is not part of the folder the build makes: every test starts without it.
        if (rel == u"set.ini" || rel == u"printcfg.ini" || rel.startsWith(u"Layout/"))
            continue;
        QDir().mkpath(QFileInfo(path() + rel).absolutePath());
        QFile::copy(src, path() + rel);
        // Owner read and write are set on every copy, so tests can change copies of files that are
        // read-only in the build.
        QFile(path() + rel).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
}

void ProgramFolder::holdRegionalSettings() const
{
    qputenv("TALLYFERN_REGIONAL", file(QStringLiteral("regional.ini")).toUtf8());
}

void typeText(QWidget *field, const QString &text)
{
    QWidget *target = field;
    if (auto *box = qobject_cast<QComboBox *>(field); box && box->lineEdit())
        target = box->lineEdit();
    QTest::mouseClick(target, Qt::LeftButton);
    // Ctrl+A selects the old text, so the typed text replaces it. An empty text just deletes that
    // selection.
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) {
        QTest::keyClick(target, Qt::Key_Delete);
        return;
    }
    for (const QChar c : text) {
        // Characters below 128 go as key clicks; any other character is committed through an input
        // method event instead.
        if (c.unicode() < 128) {
            QTest::keyClick(target, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(c);
            QApplication::sendEvent(target, &commit);
        }
    }
}

