/*
 * Implements the customer picker. A read-only data set over the Customer table, ordered by
 * CompanyCode, feeds a DataSetModel limited to the grid's columns. A filtering proxy sits between
 * that model and the table view and narrows the rows by company name. OK and a double-click both
 * map the current grid row back through the proxy and copy every field of that stored row into the
 * choice before accepting. setNameFilter may be called before exec and always moves the current
 * row to the first one shown.
 */
#include "bills/entry/CustomerUnit.h"
#include "data/DataMUnit.h"
#include "data/Globals.h"
#include "data/MessageTable.h"
#include "data/UserAction.h"
#include "libs/dataset/DataSet.h"
#include "libs/dataset/DataSetModel.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// SQL's like compares letters of the Latin alphabet without case and everything else exactly;
// the grid filter must show exactly the rows the look-up counted.
QString likeFold(const QString &text)
{
    // Only the 26 ASCII capitals are lowered, by adding 32 to each code point; for example "ABCé
    // Ltd" becomes "abcé ltd", and every other character, including full-width letters, is left as
    // it is.
    QString s = text;
    for (QChar &c : s)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return s;
}

class NameFilterModel : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setNeedle(const QString &text)
    {
        // The needle is folded once here, so each row test only has to fold the name and look for
        // the needle in it.
        m_needle = likeFold(text);
        // Without this the proxy keeps the rows it accepted under the old needle.
        invalidateFilter();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Rows are numbered as shown, not as stored.
        if (orientation == Qt::Vertical && role == Qt::DisplayRole)
            return section + 1;
        return QSortFilterProxyModel::headerData(section, orientation, role);
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        // An empty needle accepts every row, which is how clearing the filter shows the whole book
        // again.
        if (m_needle.isEmpty())
            return true;
        const QString name = sourceModel()->index(row, filterKeyColumn(), parent).data().toString();
        // Both sides are folded the same way, so the case-sensitive contains matches ASCII letters
        // in either case: needle "abc" matches "ABC Trading" but not "ＡＢＣ".
        return likeFold(name).contains(m_needle);
    }

private:
    QString m_needle;
};

// Paints "行号" over the indicator column in the grid's corner.
class CornerCaption : public QObject
{
public:
    using QObject::QObject;
    // Non-paint events return false so the corner button still handles clicks; a paint event
    // returns true, so the button's own drawing is replaced by a header section carrying the
    // caption.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        auto *button = static_cast<QWidget *>(watched);
        QPainter p(button);
        QStyleOptionHeader opt;
        opt.initFrom(button);
        opt.rect = button->rect();
        opt.text = SCnRowNum;
        opt.textAlignment = Qt::AlignCenter;
        opt.position = QStyleOptionHeader::OnlyOneSection;
        button->style()->drawControl(QStyle::CE_Header, &opt, &p, button);
        return true;
    }
};

} // namespace

QStringList TCustomerForm::columnFields()
{
    return {QStringLiteral("CompanyCode"), QStringLiteral("CompanyName"), QStringLiteral("CompanyType"),
            QStringLiteral("ShortName"),   QStringLiteral("Address"),     QStringLiteral("Bank"),
            QStringLiteral("Account"),     QStringLiteral("Linkman"),     QStringLiteral("PhoneNumber"),
            QStringLiteral("Province"),    QStringLiteral("City")};
}

TCustomerForm::TCustomerForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("CustomerForm"));
    setWindowTitle(QStringLiteral("选择单位"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);

    // The stored customers in the book's order, read for this pick alone.
    m_customers = new DataSet(DataM->ConnData, this);
    m_customers->setTableName(QStringLiteral("Customer"));
    m_customers->setIndexFieldNames(QStringLiteral("CompanyCode"));
    m_customers->setReadOnly(true);
    // Opened here, so the grid already holds every stored customer when the constructor returns.
    m_customers->open();

    TVCustomer = new QTableView(this);
    m_model = new DataSetModel(m_customers, this);
    m_model->setColumns(columnFields());
    auto *proxy = new NameFilterModel(this);
    m_proxy = proxy;
    m_proxy->setSourceModel(m_model);
    // Column 1 of columnFields() is CompanyName, so the filter tests the name and never the code.
    m_proxy->setFilterKeyColumn(1); // CompanyName
    TVCustomer->setModel(m_proxy);
    TVCustomer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TVCustomer->setSelectionBehavior(QAbstractItemView::SelectRows);
    TVCustomer->setSelectionMode(QAbstractItemView::SingleSelection);
    TVCustomer->setWordWrap(false);
    TVCustomer->horizontalHeader()->setHighlightSections(false);
    TVCustomer->verticalHeader()->setDefaultSectionSize(TVCustomer->fontMetrics().height() + 6);
    // The row header is made wide enough for the corner caption, plus 12 pixels of margin, even
    // when the row numbers themselves are short.
    TVCustomer->verticalHeader()->setMinimumWidth(TVCustomer->fontMetrics().horizontalAdvance(SCnRowNum) + 12);
    // A QTableView's corner button is a QAbstractButton child of the view. If none is found, the
    // corner simply stays blank.
    if (auto *corner = TVCustomer->findChild<QAbstractButton *>())
        corner->installEventFilter(new CornerCaption(corner));

    BTOk = new QPushButton(QStringLiteral("确  定"), this);
    BTCancel = new QPushButton(QStringLiteral("取  消"), this);
    BTOk->setObjectName(QStringLiteral("BTOk"));
    BTCancel->setObjectName(QStringLiteral("BTCancel"));
    BTOk->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BTOk);
    buttons->addWidget(BTCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TVCustomer, 1);
    layout->addLayout(buttons);
    resize(760, 420);

    connectAction(BTOk, &QPushButton::clicked, this, [this] { BTOkClick(); });
    connect(BTCancel, &QPushButton::clicked, this, &QDialog::reject);
    connectAction(TVCustomer, &QTableView::doubleClicked, this, [this] { TVCustomerDblClick(); });
    FormCreate();
}

void TCustomerForm::FormCreate()
{
    // selectVisibleRow ignores a row that is out of range, so an empty book leaves no current row;
    // OK then has nothing to take.
    selectVisibleRow(0);
    TVCustomer->setFocus();
}

void TCustomerForm::setNameFilter(const QString &text)
{
    // The raw text is kept for nameFilter(); the proxy only holds its folded form.
    m_filter = text;
    static_cast<NameFilterModel *>(m_proxy)->setNeedle(text);
    // Refiltering can drop the current row, so the first row still shown becomes current again.
    selectVisibleRow(0);
}

int TCustomerForm::visibleRowCount() const
{
    return m_proxy->rowCount();
}

void TCustomerForm::selectVisibleRow(int row)
{
    if (row < 0 || row >= m_proxy->rowCount())
        return;
    TVCustomer->setCurrentIndex(m_proxy->index(row, 0));
}

bool TCustomerForm::takeCurrentRow()
{
    const QModelIndex current = TVCustomer->currentIndex();
    if (!current.isValid())
        return false;
    // The proxy row differs from the stored row once a filter is set. The source model's row
    // number is then used as the data set's row number.
    const QModelIndex source = m_proxy->mapToSource(current);
    if (!source.isValid())
        return false;
    // Clearing first stops fields from an earlier pick lingering. Every field of the data set is
    // copied by name, not just the grid's columns.
    m_choice.clear();
    for (int c = 0; c < m_customers->fields().size(); ++c)
        m_choice.insert(m_customers->fields().at(c).name, m_customers->valueAt(source.row(), c));
    m_chosen = true;
    return true;
}

void TCustomerForm::TVCustomerDblClick()
{
    if (!takeCurrentRow())
        return;
    // Only the double-click path sets CurrentCustomerCode; BTOkClick leaves it untouched.
    CurrentCustomerCode = m_choice.value(QStringLiteral("CompanyCode")).toString();
    accept();
}

void TCustomerForm::BTOkClick()
{
    // An empty grid has nothing to take: OK then closes like cancel.
    if (!takeCurrentRow()) {
        reject();
        return;
    }
    accept();
}
