#include "admin/RecordEditors.h"
#include "data/DataMUnit.h"

#include "data/InputHelpers.h"
#include "data/UserAction.h"
#include "libs/dataset/DataSet.h"
#include "ui/Icons.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolBar>

#include <memory>

RecordEditors::RecordEditors(DataSet *dataSet, QObject *parent) : QObject(parent), m_dataSet(dataSet)
{
    connect(dataSet, &DataSet::currentChanged, this, &RecordEditors::reload);
    connect(dataSet, &DataSet::stateChanged, this, &RecordEditors::reload);
    connect(dataSet, &DataSet::rowsReset, this, &RecordEditors::reload);
    connect(dataSet, &DataSet::rowChanged, this, [this](int row) {
        if (row == m_dataSet->recNo())
            reload();
    });
}

bool RecordEditors::editing() const
{
    return m_dataSet->state() == DataSet::Edit || m_dataSet->state() == DataSet::Insert;
}

void RecordEditors::addLine(QLineEdit *edit, const QString &field)
{
    m_bindings.append({edit, field, 0});
    const Binding b = m_bindings.last();
    if (m_dataSet->isActive() && m_dataSet->hasField(field) && m_dataSet->fieldDef(field).size > 0)
        edit->setMaxLength(m_dataSet->fieldDef(field).size);
    connect(edit, &QLineEdit::textChanged, this, [this, b](const QString &text) { store(b, text); });
    load(b);
}

void RecordEditors::addCombo(QComboBox *combo, const QString &field, bool byData)
{
    m_bindings.append({combo, field, byData ? 1 : 2});
    const Binding b = m_bindings.last();
    if (byData) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this, b, combo](int index) {
            store(b, index < 0 ? QVariant() : combo->itemData(index));
        });
    } else {
        if (QLineEdit *edit = combo->lineEdit()) {
            if (m_dataSet->isActive() && m_dataSet->hasField(field) && m_dataSet->fieldDef(field).size > 0)
                edit->setMaxLength(m_dataSet->fieldDef(field).size);
        }
        connect(combo, &QComboBox::editTextChanged, this, [this, b](const QString &text) { store(b, text); });
    }
    load(b);
}

void RecordEditors::addMemo(QPlainTextEdit *memo, const QString &field)
{
    m_bindings.append({memo, field, 3});
    const Binding b = m_bindings.last();
    connect(memo, &QPlainTextEdit::textChanged, this, [this, b, memo] {
        store(b, RemoveCR(memo->toPlainText()));
    });
    load(b);
}

void RecordEditors::store(const Binding &b, const QVariant &value)
{
    if (m_loading || !editing())
        return;
    const QVariant old = m_dataSet->value(b.field);
    const bool same = (old.isNull() && value.toString().isEmpty()) || old == value;
    if (same)
        return;
    // The editor already shows what it stores: no reload while the value goes in (it would
    // move the caret, and drop a line being started in a memo).
    // Typing runs outside any user action: an error is shown here and goes no further.
    m_storing = true;
    runUserAction([&] { m_dataSet->setValue(b.field, value.toString().isEmpty() && b.kind == 1 ? QVariant() : value); });
    m_storing = false;
}

void RecordEditors::load(const Binding &b)
{
    if (!b.widget)
        return;
    QVariant v;
    if (m_dataSet->isActive() && m_dataSet->hasField(b.field) && (editing() || m_dataSet->recNo() >= 0))
        v = m_dataSet->value(b.field);
    const QString text = v.toString();
    m_loading = true;
    switch (b.kind) {
    case 0: {
        auto *edit = static_cast<QLineEdit *>(b.widget.data());
        if (edit->text() != text)
            edit->setText(text);
        break;
    }
    case 1: {
        auto *combo = static_cast<QComboBox *>(b.widget.data());
        combo->setCurrentIndex(v.isNull() ? -1 : combo->findData(v));
        break;
    }
    case 2: {
        auto *combo = static_cast<QComboBox *>(b.widget.data());
        if (combo->currentText() != text)
            combo->setEditText(text);
        break;
    }
    case 3: {
        auto *memo = static_cast<QPlainTextEdit *>(b.widget.data());
        const QString shown = RemoveCR(text);
        if (memo->toPlainText() != shown)
            memo->setPlainText(shown);
        break;
    }
    }
    m_loading = false;
}

void RecordEditors::reload()
{
    if (m_storing)
        return;
    for (const Binding &b : std::as_const(m_bindings))
        load(b);
}

void RecordEditors::clear()
{
    for (const Binding &b : std::as_const(m_bindings)) {
        if (!b.widget)
            continue;
        switch (b.kind) {
        case 0: static_cast<QLineEdit *>(b.widget.data())->clear(); break;
        case 1: static_cast<QComboBox *>(b.widget.data())->setCurrentIndex(-1); break;
        case 2: static_cast<QComboBox *>(b.widget.data())->setEditText(QString()); break;
        case 3: static_cast<QPlainTextEdit *>(b.widget.data())->clear(); break;
        }
    }
}

void RecordEditors::setEnabled(bool enabled)
{
    for (const Binding &b : std::as_const(m_bindings))
        if (b.widget)
            b.widget->setEnabled(enabled);
}

QList<QWidget *> RecordEditors::widgets() const
{
    QList<QWidget *> list;
    for (const Binding &b : m_bindings)
        list << b.widget.data();
    return list;
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DisplayRole) {
        const auto it = m_display.constFind(fieldAt(index.column()));
        if (it != m_display.constEnd())
            return (*it)(DataSetModel::data(index, Qt::EditRole));
    }
    return DataSetModel::data(index, role);
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        const auto it = m_titles.constFind(fieldAt(section));
        if (it != m_titles.constEnd())
            return InterfaceText(*it);
    }
    return DataSetModel::headerData(section, orientation, role);
}

void bindRecordList(QTableView *view, DataSet *dataSet, QAbstractProxyModel *proxy, std::function<void()> beforeMove)
{
    QAbstractItemModel *shown = view->model();
    // Set while the view follows the data set: that is no move by the user.
    auto following = std::make_shared<bool>(false);
    auto toSource = [proxy](const QModelIndex &i) { return proxy ? proxy->mapToSource(i) : i; };
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view,
                     [dataSet, toSource, beforeMove, following](const QModelIndex &current, const QModelIndex &previous) {
                         if (*following || !current.isValid() || !dataSet->isActive())
                             return;
                         const int row = toSource(current).row();
                         const bool rowMoved = previous.isValid() && current.row() != previous.row();
                         if ((rowMoved || row != dataSet->recNo()) && beforeMove)
                             beforeMove();
                         if (row != dataSet->recNo())
                             dataSet->moveTo(row);
                     });
    auto follow = [view, shown, proxy, following](int row) {
        if (row < 0)
            return;
        QModelIndex at = proxy ? proxy->mapFromSource(proxy->sourceModel()->index(row, 0)) : shown->index(row, 0);
        if (!at.isValid() || view->currentIndex().row() == at.row())
            return;
        at = at.siblingAtColumn(qMax(0, view->currentIndex().column()));
        *following = true;
        view->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        *following = false;
    };
    QObject::connect(dataSet, &DataSet::currentChanged, view, follow);
    QObject::connect(shown, &QAbstractItemModel::modelReset, view, [dataSet, follow] { follow(dataSet->recNo()); });
    QObject::connect(shown, &QAbstractItemModel::rowsInserted, view, [dataSet, follow] { follow(dataSet->recNo()); });
    follow(dataSet->recNo());
}

RecordToolbar::RecordToolbar(QWidget *owner) : bar(new QToolBar(owner))
{
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setMovable(false);
    TBClose = bar->addAction(MenuImage(19), QStringLiteral("退出"));
    bar->addSeparator();
    TBAdd = bar->addAction(MenuImage(20), QStringLiteral("新增"));
    TBEdit = bar->addAction(MenuImage(21), QStringLiteral("修改"));
    TBDelete = bar->addAction(MenuImage(22), QStringLiteral("删除"));
    TBSave = bar->addAction(MenuImage(23), QStringLiteral("保存"));
    TBClose->setObjectName(QStringLiteral("TBClose"));
    TBAdd->setObjectName(QStringLiteral("TBAdd"));
    TBEdit->setObjectName(QStringLiteral("TBEdit"));
    TBDelete->setObjectName(QStringLiteral("TBDelete"));
    TBSave->setObjectName(QStringLiteral("TBSave"));
    setBrowsing();
}

void RecordToolbar::setBrowsing()
{
    TBAdd->setEnabled(true);
    TBEdit->setEnabled(true);
    TBDelete->setEnabled(true);
    TBSave->setEnabled(false);
}

void RecordToolbar::setEditing(bool keepAdd)
{
    TBAdd->setEnabled(keepAdd);
    TBEdit->setEnabled(false);
    TBDelete->setEnabled(false);
    TBSave->setEnabled(true);
}
