// Stored layouts of the list grids: column order, widths and visibility (and the sort
// column) of a table view, kept per window in AppPath + "Layout/" + window name + ".ini".
#pragma once

#include <QString>
#include <QStringList>

class QTableView;

namespace GridLayoutStore {

// AppPath + "Layout/" + windowName + ".ini".
QString layoutFile(const QString &windowName);

// Restores the stored layout of the view. columnKeys name the model's columns by logical
// index (field names survive a change of column order in the code); without them the
// column numbers are the keys. Stored columns that the view lacks are skipped, columns the
// file lacks keep their place and width. False when there is no stored layout.
bool restore(QTableView *view, const QString &windowName, const QStringList &columnKeys = {});

// Writes the view's layout, replacing the file as a whole (a crash leaves the old one).
// Creates the "Layout" folder when missing. Throws IniWriteError when it cannot write.
void save(const QTableView *view, const QString &windowName, const QStringList &columnKeys = {});

} // namespace GridLayoutStore
