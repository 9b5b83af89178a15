/*
 * Runs a user action and reports it as true or false: a SilentAbort ends it quietly, while a
 * DbError, an IniWriteError or any other std::exception is shown once as an error box.
 */
#include "data/UserAction.h"
#include "data/ErrorTexts.h"
#include "data/MsgBox.h"
#include "libs/dataset/DbError.h"
#include "libs/platform/IniFile.h"

#include <exception>

void Abort()
{
    throw SilentAbort{};
}

bool runUserAction(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const SilentAbort &) {
    } catch (const DbError &e) {
        MsgBox(DbErrorText(e), MsgError);
    } catch (const IniWriteError &e) {
        MsgBox(IniWriteErrorText(e), MsgError);
    } catch (const std::exception &e) {
        MsgBox(QString::fromUtf8(e.what()), MsgError);
    }
    // Reached only after one of the catches; an exception of any other type passes on to the
    // caller.
    return false;
}
