/*
 * Shows message boxes and yes/no questions through a replaceable MessageBoxes object held in one
 * function-static slot. The free functions MsgBox, AskYesNo and AskYesNoDefaultNo all go through
 * messageBoxes(), so swapping the slot redirects every caller. WidgetMessageBoxes is the Qt dialog
 * implementation and is installed by default. setMessageBoxes installs another implementation, or
 * the widget one again when given null, and hands back the one it replaced.
 */
#include "data/MsgBox.h"
#include "data/MessageTable.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

class WidgetMessageBoxes : public MessageBoxes
{
public:
    void show(const QString &text, int kind) override
    {
        QMessageBox::Icon icon;
        QString caption;
        switch (kind) {
        case MsgWarning: icon = QMessageBox::Warning; caption = SCnMsgWARNINGCaption; break;
        case MsgError: icon = QMessageBox::Critical; caption = SCnMsgErrorCaption; break;
        case MsgInformation: icon = QMessageBox::Information; caption = SCnMsgCaption; break;
        case MsgQuestion: icon = QMessageBox::Question; caption = SCnMsgCaption; break;
        // An unknown kind returns before any dialog is built, so nothing is shown.
        default: return;
        }
        // The active window becomes the parent, and exec() blocks until the box is closed.
        QMessageBox box(icon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
        // Qt's own button texts are English; the message table has ours.
        box.button(QMessageBox::Ok)->setText(SCnMsgButtonOK);
        box.exec();
    }
    bool askYesNo(const QString &text) override
    {
        QMessageBox box(QMessageBox::Question, SCnMsgCaption, text, QMessageBox::Yes | QMessageBox::No,
                        QApplication::activeWindow());
        box.button(QMessageBox::Yes)->setText(SCnMsgButtonYes);
        box.button(QMessageBox::No)->setText(SCnMsgButtonNo);
        return box.exec() == QMessageBox::Yes;
    }
    bool askYesNoDefaultNo(const QString &text) override
    {
        // No is passed as the default button, so Enter answers No.
        return QMessageBox::question(QApplication::activeWindow(), SCnMsgCaption, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    }
};

std::unique_ptr<MessageBoxes> &slot()
{
    // Created on first use and kept until the program exits.
    static std::unique_ptr<MessageBoxes> boxes = std::make_unique<WidgetMessageBoxes>();
    return boxes;
}

} // namespace

MessageBoxes &messageBoxes()
{
    return *slot();
}

std::unique_ptr<MessageBoxes> setMessageBoxes(std::unique_ptr<MessageBoxes> boxes)
{
    auto previous = std::move(slot());
    // Passing null restores the Qt dialogs instead of leaving the slot empty.
    slot() = boxes ? std::move(boxes) : std::make_unique<WidgetMessageBoxes>();
    return previous;
}

void MsgBox(const QString &text, int kind)
{
    messageBoxes().show(text, kind);
}

bool AskYesNo(const QString &text)
{
    return messageBoxes().askYesNo(text);
}

bool AskYesNoDefaultNo(const QString &text)
{
    return messageBoxes().askYesNoDefaultNo(text);
}
