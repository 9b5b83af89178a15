// The user manual (an HTML file in the program folder): opened by the desktop's handler for
// HTML files, or, on a machine that has none, in a window of the program's own that reads the
// same file.
#pragma once

#include <QWidget>
#include <functional>

class QTextBrowser;
class QUrl;

class THelpFrm : public QWidget
{
    Q_OBJECT
public:
    // Shows the manual `file`; links inside it stay in the window, links out of it go to the desktop.
    explicit THelpFrm(const QString &file, QWidget *parent = nullptr);

    QTextBrowser *Browser;
    QAction *TBBack;
    QAction *TBForward;
    QAction *TBHome;
    QAction *TBClose;
};

// Opens the manual: the desktop's handler first; when the desktop cannot open it, the
// program's own window (one at a time: a second call brings it to the front with the file).
void OpenHelpFile(const QString &file, QWidget *owner);

// The desktop's opener (tests replace it); returns whether the desktop opened the URL.
using DesktopOpener = std::function<bool(const QUrl &url)>;
DesktopOpener SetDesktopOpener(DesktopOpener opener);
