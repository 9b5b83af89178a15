/*
 * Keeps the bill-window factories in one table for the whole program, keyed by class name and
 * created on first use. Registering with an empty name or an empty factory is ignored.
 */
#include "ui/BillRegistry.h"

#include <QHash>

namespace {
QHash<QString, BillFormFactory> &classes()
{
    static QHash<QString, BillFormFactory> table;
    return table;
}
} // namespace

void RegisterBillClass(const QString &className, BillFormFactory factory)
{
    if (className.isEmpty() || !factory)
        return;
    classes().insert(className, std::move(factory));
}

BillFormFactory FindBillClass(const QString &className)
{
    return classes().value(className);
}

void UnregisterBillClass(const QString &className)
{
    classes().remove(className);
}

void UnregisterAllBillClasses()
{
    classes().clear();
}

QStringList RegisteredBillClasses()
{
    QStringList names = classes().keys();
    // Sorted because QHash keys come in no fixed order.
    names.sort();
    return names;
}
