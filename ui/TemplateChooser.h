// The way a bill window asks the user to pick a print template from a list of templates. The
// bill chooser that shows the list belongs to the program, above the windows, so the program
// installs it here at start-up and the windows only call chooseTemplate.
#pragma once

#include <QString>
#include <functional>

class DataSet;
class QWidget;

// Which rows of DataM->SelectReport (the view report_view) the list offers.
using TemplateRowFilter = std::function<bool(const DataSet &set, int row)>;
// Shows the chooser modally over `owner` with `caption`, offering the rows `filter` lets
// through; true when the user chose one, which is then the current row of DataM->SelectReport.
using TemplateChooserFn = std::function<bool(QWidget *owner, const QString &caption, const TemplateRowFilter &filter)>;

void setTemplateChooser(TemplateChooserFn chooser); // an empty function removes it
bool hasTemplateChooser();
// False, without a choice, when no chooser is installed.
bool chooseTemplate(QWidget *owner, const QString &caption, const TemplateRowFilter &filter);
