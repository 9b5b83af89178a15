/*
 * Keeps one installed template chooser in a function-local static; setTemplateChooser replaces it
 * and chooseTemplate calls it.
 */
#include "ui/TemplateChooser.h"

namespace {

TemplateChooserFn &chooserSlot()
{
    static TemplateChooserFn chooser;
    return chooser;
}

} // namespace

void setTemplateChooser(TemplateChooserFn chooser)
{
    chooserSlot() = std::move(chooser);
}

bool hasTemplateChooser()
{
    return bool(chooserSlot());
}

bool chooseTemplate(QWidget *owner, const QString &caption, const TemplateRowFilter &filter)
{
    const TemplateChooserFn &chooser = chooserSlot();
    // An empty function tests false, so with no chooser installed nothing is shown and the result
    // is false.
    return chooser && chooser(owner, caption, filter);
}
