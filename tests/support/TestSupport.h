// What the tests share: a throw-away program folder with copies of the shipped files, a
// registry in memory, and message boxes that record what they were asked and answer from a script.
#pragma once

#include "data/MsgBox.h"
#include "libs/platform/Registry.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

class MemoryRegistry : public RegistryStore
{
public:
    bool openKey(const QString &) override { return true; }
    std::optional<QString> readString(const QString &keyPath, const QString &name) const override
    {
        const auto it = values.constFind(keyPath + u'\\' + name);
        return it == values.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    QHash<QString, QString> values; // "key\\name" -> value
};

class ScriptedMessages : public MessageBoxes
{
public:
    void show(const QString &text, int kind) override { shown.append({text, kind}); }
    bool askYesNo(const QString &text) override
    {
        asked << text;
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    bool askYesNoDefaultNo(const QString &text) override
    {
        askedDefaultNo << text;
        return askYesNo(text);
    }
    QList<QPair<QString, int>> shown;
    QStringList asked;
    QStringList askedDefaultNo; // the questions of asked whose default button is No
    QList<bool> answers;
};

// Installs a memory registry and scripted message boxes; restores nothing (tests own the process).
struct TestEnvironment
{
    TestEnvironment();
    MemoryRegistry *registry;
    ScriptedMessages *messages;
};

// A temporary program folder holding copies of the built program folder's files.
class ProgramFolder
{
public:
    ProgramFolder();
    QString path() const { return m_dir.path() + u'/'; }
    QString file(const QString &name) const { return path() + name; }
    // Keeps the regional settings (the short date format the main window sets) in this
    // folder, so that a test neither reads nor changes those of the user running it.
    void holdRegionalSettings() const;
    // The built program folder (TALLYFERN_PROGRAM_DIR).
    static QString builtFolder();

private:
    QTemporaryDir m_dir;
};

// Types into a line edit or an editable list as a user does: a click brings the focus, the text
// there is selected and replaced; Latin characters come as key presses, others (Chinese) as the
// input method commits them.
void typeText(QWidget *field, const QString &text);
