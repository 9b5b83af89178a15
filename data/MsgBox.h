// The shared message box and the yes/no question, behind an interface that tests replace
// with scripted answers.
#pragma once

#include <QString>
#include <memory>

enum MsgKind : unsigned char { MsgWarning = 0, MsgError = 1, MsgInformation = 2, MsgQuestion = 3 };

class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    // One OK button; icon and caption by kind; another kind shows nothing.
    virtual void show(const QString &text, int kind) = 0;
    // Yes/No under the caption "提示"; true for Yes.
    virtual bool askYesNo(const QString &text) = 0;
    // The same with No as the default button: for a question whose Yes cannot be undone.
    virtual bool askYesNoDefaultNo(const QString &text) { return askYesNo(text); }
};

void MsgBox(const QString &text, int kind);
bool AskYesNo(const QString &text);
bool AskYesNoDefaultNo(const QString &text);

MessageBoxes &messageBoxes();
// Replaces the message boxes (tests); returns the previous ones.
std::unique_ptr<MessageBoxes> setMessageBoxes(std::unique_ptr<MessageBoxes> boxes);
