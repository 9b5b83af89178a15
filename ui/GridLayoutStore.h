// Stored layouts of the list grids: column order, widths and visibility (and the sort
// column) of a table view, kept per window in AppPath + "Layout/" + window name + ".ini",
// with what else a window keeps of its grid (cell alignments, named settings).
#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

class QHeaderView;
class QTableView;

// What a window keeps with its grid's layout besides the columns themselves. Files written
// before these existed read as "nothing chosen".
struct GridLayoutExtras
{
    // The cells' horizontal alignment the user chose, by logical column; a column that is
    // absent keeps its own.
    QHash<int, Qt::Alignment> alignments;
    // Further settings of the window's grid by name (e.g. its footer's summary kind). On
    // restore, the names present are looked up and their values replaced by the stored ones.
    QMap<QString, QString> values;
};

namespace GridLayoutStore {

// AppPath + "Layout/" + windowName + ".ini".
QString layoutFile(const QString &windowName);

// Restores the stored layout of the view. columnKeys name the model's columns by logical
// index (field names survive a change of column order in the code); without them the
// column numbers are the keys. Stored columns that the view lacks are skipped, columns the
// file lacks keep their place and width. False when there is no stored layout.
// With extras, also fills in the stored alignments and values.
// Stored or not, the view's header texts are kept whole from then on (keepHeaderTextsWhole).
bool restore(QTableView *view, const QString &windowName, const QStringList &columnKeys = {},
             GridLayoutExtras *extras = nullptr);

// No column of the header is narrower than its own text: a width saved under another skin,
// face or language is widened when the header is polished, restyled or retitled (the user may
// still narrow a column while the window is open).
void keepHeaderTextsWhole(QHeaderView *header);

// Writes the view's layout, replacing the file as a whole (a crash leaves the old one).
// Creates the "Layout" folder when missing. Throws IniWriteError when it cannot write.
void save(const QTableView *view, const QString &windowName, const QStringList &columnKeys = {},
          const GridLayoutExtras &extras = {});

} // namespace GridLayoutStore
