/*
 * Gives the grid controls their fixed texts in Simplified or Traditional Chinese. A table ordered
 * by GridText holds each text's number in the library's full table, its English default and both
 * Chinese forms. gridText looks a text up by indexing the table with the enum's value, which
 * compile-time checks keep matched to the entries. It picks the script from a language code,
 * taking the global Language when none is given. setGridTextHint gives a control a tooltip from
 * the table. A shared event filter keeps that tooltip in step with Language by setting it again
 * each time it is about to show.
 */
#include "ui/GridTexts.h"

#include "data/Globals.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <iterator>

namespace {

// One text of the grids. Its position in Entries must equal int(id), because gridText reaches it
// by that index alone.
struct Entry
{
    GridText id;
    int number;              // place in the library's full table
    const char16_t *key;     // the library's English default
    const char16_t *simplified;
    const char16_t *traditional;
};

// In the order of GridText, which is the library's own order. The Traditional column is written
// in Traditional characters throughout (於, 週, 並且, 定製), and the date editor's Now and OK
// read in Chinese, as every other text of the grids does.
constexpr Entry Entries[] = {
    // Grid views
    {GridText::NoDataToDisplay, 26, u"<No data to display>", u"<没有任何记录>", u"<沒有任何記錄>"},
    {GridText::Customization, 29, u"Customization", u"定制", u"定製"},
    {GridText::Columns, 30, u"Columns", u"列", u"列"},

    // Header and footer pop-up menus
    {GridText::MenuNone, 46, u"None", u"无", u"無"},
    {GridText::SortAscending, 47, u"Sort Ascending", u"升序", u"升序"},
    {GridText::SortDescending, 48, u"Sort Descending", u"降序", u"降序"},
    {GridText::ClearSorting, 49, u"Clear Sorting", u"清除排序", u"清除排序"},
    {GridText::GroupByThisField, 50, u"Group By This Field", u"按照此字段分组", u"按照此字段分組"},
    {GridText::RemoveFromGrouping, 51, u"Remove from grouping", u"从该组删除", u"從該組刪除"},
    {GridText::GroupByBox, 52, u"Group By Box", u"显示/隐藏分组框", u"顯示/隱藏分組框"},
    {GridText::Alignment, 53, u"Alignment", u"对齐", u"對齊"},
    {GridText::AlignLeft, 54, u"Align Left", u"左对齐", u"左對齊"},
    {GridText::AlignRight, 55, u"Align Right", u"右对齐", u"右對齊"},
    {GridText::AlignCenter, 56, u"Align Center", u"居中对齐", u"居中對齊"},
    {GridText::RemoveThisColumn, 57, u"Remove This Column", u"删除此列", u"刪除此列"},
    {GridText::FieldChooser, 58, u"Field Chooser", u"选择字段", u"選擇字段"},
    {GridText::BestFit, 59, u"Best Fit", u"适合列宽", u"適合列寬"},
    {GridText::BestFitAllColumns, 60, u"Best Fit (all columns)", u"适合列宽 (所有列)", u"適合列寬 (所有列)"},
    {GridText::Footer, 61, u"Footer", u"脚注", u"腳注"},
    {GridText::GroupFooters, 62, u"Group Footers", u"组脚注", u"組腳注"},
    {GridText::Sum, 63, u"Sum", u"合计", u"合計"},
    {GridText::Min, 64, u"Min", u"最小", u"最小"},
    {GridText::Max, 65, u"Max", u"最大", u"最大"},
    {GridText::Count, 66, u"Count", u"计数", u"計數"},
    {GridText::Average, 67, u"Average", u"平均", u"平均"},
    {GridText::SummaryNone, 68, u"None", u"无", u"無"},

    // Filter operators and the column filter drop-down list
    {GridText::Equals, 124, u"equals", u"等于", u"等於"},
    {GridText::DoesNotEqual, 125, u"does not equal", u"不等于", u"不等於"},
    {GridText::IsLessThan, 126, u"is less than", u"小于", u"小於"},
    {GridText::IsLessThanOrEqualTo, 127, u"is less than or equal to", u"小于等于", u"小於等於"},
    {GridText::IsGreaterThan, 128, u"is greater than", u"大于", u"大於"},
    {GridText::IsGreaterThanOrEqualTo, 129, u"is greater than or equal to", u"大于等于", u"大於等於"},
    {GridText::Like, 130, u"like", u"相似", u"相似"},
    {GridText::NotLike, 131, u"not like", u"不相似", u"不相似"},
    {GridText::Between, 132, u"between", u"在...之间", u"在...之間"},
    {GridText::NotBetween, 133, u"not between", u"不在...之间", u"不在...之間"},
    {GridText::In, 134, u"in", u"包含", u"包含"},
    {GridText::NotIn, 135, u"not in", u"不包含", u"不包含"},
    {GridText::IsYesterday, 136, u"is yesterday", u"昨天", u"昨天"},
    {GridText::IsToday, 137, u"is today", u"今天", u"今天"},
    {GridText::IsTomorrow, 138, u"is tomorrow", u"明天", u"明天"},
    {GridText::IsLastWeek, 139, u"is last week", u"前一周", u"前一週"},
    {GridText::IsLastMonth, 140, u"is last month", u"前一月", u"前一月"},
    {GridText::IsLastYear, 141, u"is last year", u"前一年", u"前一年"},
    {GridText::IsThisWeek, 142, u"is this week", u"本周", u"本週"},
    {GridText::IsThisMonth, 143, u"is this month", u"本月", u"本月"},
    {GridText::IsThisYear, 144, u"is this year", u"本年", u"本年"},
    {GridText::IsNextWeek, 145, u"is next week", u"下一周", u"下一週"},
    {GridText::IsNextMonth, 146, u"is next month", u"下一月", u"下一月"},
    {GridText::IsNextYear, 147, u"is next year", u"下一年", u"下一年"},
    {GridText::And, 148, u"and", u"并且", u"並且"},
    {GridText::Or, 149, u"or", u"或者", u"或者"},
    {GridText::Not, 150, u"not", u"非", u"非"},
    {GridText::Blank, 151, u"blank", u"空", u"空"},
    {GridText::IsBlank, 152, u"is blank", u"为空", u"為空"},
    {GridText::IsNotBlank, 153, u"is not blank", u"不为空", u"不為空"},
    {GridText::BeginsWith, 154, u"begins with", u"起始于", u"起始於"},
    {GridText::DoesNotBeginWith, 155, u"does not begin with", u"不起始于", u"不起始於"},
    {GridText::EndsWith, 156, u"ends with", u"结束于", u"結束於"},
    {GridText::DoesNotEndWith, 157, u"does not end with", u"不结束于", u"不結束於"},
    {GridText::Contains, 158, u"contains", u"包含", u"包含"},
    {GridText::DoesNotContain, 159, u"does not contain", u"不包含", u"不包含"},
    {GridText::FilterAll, 160, u"(All)", u"(全部显示)", u"(全部顯示)"},
    {GridText::FilterCustom, 161, u"(Custom...)", u"(定制过滤...)", u"(定製過濾...)"},
    {GridText::FilterBlanks, 162, u"(Blanks)", u"(为空)", u"(為空)"},
    {GridText::FilterNonBlanks, 163, u"(NonBlanks)", u"(不为空)", u"(不為空)"},

    // The filter control and the custom filter dialog
    {GridText::GroupAnd, 176, u"AND", u"并且", u"並且"},
    {GridText::GroupOr, 177, u"OR", u"或者", u"或者"},
    {GridText::GroupNotAnd, 178, u"NOT AND", u"非并且", u"非並且"},
    {GridText::GroupNotOr, 179, u"NOT OR", u"非或者", u"非或者"},
    {GridText::Filter, 180, u"Filter", u"过滤", u"過濾"},
    {GridText::AddCondition, 181, u"Add &Condition", u"添加条件(&C)", u"添加條件(&C)"},
    {GridText::AddGroup, 182, u"Add &Group", u"添加组(&G)", u"添加組(&G)"},
    {GridText::RemoveRow, 183, u"&Remove Row", u"删除行(&R)", u"刪除行(&R)"},
    {GridText::ClearAll, 184, u"Clear &All", u"清除(&A)", u"清除(&A)"},
    {GridText::AddConditionHint, 185, u"press the button to add a new condition", u"按此按钮增加新条件", u"按此按鈕增加新條件"},
    {GridText::AppliesToConditions, 186, u"applies to the following conditions", u"使用下面的条件", u"使用下面的條件"},
    {GridText::Root, 187, u"<root>", u"<根>", u"<根>"},
    {GridText::Empty, 188, u"<empty>", u"<空>", u"<空>"},
    {GridText::CantBuildFilter, 189, u"Can't build filter from source", u"不能从源建立过滤", u"不能從源建立過濾"},
    {GridText::CustomFilter, 190, u"Custom Filter", u"定制过滤", u"定製過濾"},
    {GridText::InvalidValue, 191, u"Invalid value", u"输入值非法", u"輸入值非法"},
    {GridText::Use, 192, u"Use", u"使用", u"使用"},
    {GridText::AnySingleCharacter, 193, u"to represent any single character", u"表示任何单个字符", u"表示任何單個字符"},
    {GridText::AnySeriesOfCharacters, 194, u"to represent any series of characters", u"表示任意字符", u"表示任意字符"},
    {GridText::CustomFilterAnd, 195, u"AND", u"并且", u"並且"},
    {GridText::CustomFilterOr, 196, u"OR", u"或者", u"或者"},
    {GridText::ShowRowsWhere, 197, u"Show rows where:", u"显示条件行:", u"顯示條件行:"},
    {GridText::FilterOk, 205, u"OK", u"确定", u"確定"},
    {GridText::FilterCancel, 206, u"Cancel", u"取消", u"取消"},

    // The date editor's drop-down
    {GridText::DateClear, 238, u"Clear", u"清除", u"清除"},
    {GridText::DateNow, 239, u"Now", u"现在", u"現在"},
    {GridText::DateOk, 240, u"OK", u"确定", u"確定"},
    {GridText::DateToday, 241, u"Today", u"今天", u"今天"},
    {GridText::InvalidDate, 242, u"Invalid Date", u"非法日期", u"非法日期"},

    // The navigator's button hints
    {GridText::FirstRecord, 1306, u"First record", u"移到首行", u"移到首行"},
    {GridText::PriorRecord, 1307, u"Prior record", u"上移一行", u"上移一行"},
    {GridText::PriorPage, 1308, u"Prior page", u"上移一页", u"上移一頁"},
    {GridText::NextRecord, 1309, u"Next record", u"下移一行", u"下移一行"},
    {GridText::NextPage, 1310, u"Next page", u"下移一页", u"下移一頁"},
    {GridText::LastRecord, 1311, u"Last record", u"移到末行", u"移到末行"},
    {GridText::InsertRecord, 1312, u"Insert record", u"新增", u"新增"},
    {GridText::DeleteRecord, 1313, u"Delete record", u"删除", u"刪除"},
    {GridText::EditRecord, 1314, u"Edit record", u"编辑", u"編輯"},
    {GridText::PostEdit, 1315, u"Post edit", u"保存", u"保存"},
    {GridText::CancelEdit, 1316, u"Cancel edit", u"取消", u"取消"},
    {GridText::RefreshData, 1317, u"Refresh data", u"刷新", u"刷新"},
    {GridText::SaveBookmark, 1318, u"Save Bookmark", u"保存书签", u"保存書簽"},
    {GridText::GotoBookmark, 1319, u"Goto Bookmark", u"转到书签", u"轉到書簽"},

    // The yes/no editor's values
    {GridText::BooleanTrue, 0, u"True", u"是", u"是"},
    {GridText::BooleanFalse, 0, u"False", u"否", u"否"},
};

// True when each entry sits at the index of its own id. It is evaluated at compile time, so a
// table whose order drifts from the enum does not build.
constexpr bool inEnumOrder()
{
    for (int i = 0; i < int(std::size(Entries)); ++i)
        if (int(Entries[i].id) != i)
            return false;
    return true;
}
static_assert(inEnumOrder(), "the table must list every GridText in the enum's order");
// Ties the table's length to BooleanFalse. With the order check, entry i is GridText i for every i
// from 0 to BooleanFalse.
static_assert(int(std::size(Entries)) == int(GridText::BooleanFalse) + 1);

} // namespace

QString gridText(GridText id, int language)
{
    // id must be an enumerator from 0 to BooleanFalse, the range the checks above tie to the
    // table.
    const Entry &e = Entries[int(id)];
    // Language 1 picks the Traditional form and every other value gives Simplified. GridText::Sum
    // gives 合计 for 0 and 合計 for 1. The QString is built from the table's UTF-16 literal on each
    // call.
    return QString::fromUtf16(language == 1 ? e.traditional : e.simplified);
}

QString gridText(GridText id)
{
    // Reads the global Language on every call, so a text fetched after Language changes comes in
    // the new script. Texts already set on widgets stay as they were.
    return gridText(id, Language);
}

namespace {

// Dynamic property holding a control's GridText as an int. Its presence marks the control whose
// tooltip HintFollower keeps current.
constexpr char HintProperty[] = "gridTextHint";

// One filter for every control with such a hint: sets the hint of the current language just
// before it shows.
class HintFollower : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends ToolTip just before it shows a tooltip, so the text is renewed from Language at
        // that moment. A language switch thus reaches every hinted control without visiting each
        // one.
        if (event->type() == QEvent::ToolTip) {
            // An invalid variant means the control has no hint, and its tooltip is left as it is.
            const QVariant hint = watched->property(HintProperty);
            // Only setGridTextHint installs this filter, and it takes a QWidget, so watched is
            // one. The stored int is turned back into its GridText.
            if (hint.isValid())
                static_cast<QWidget *>(watched)->setToolTip(gridText(GridText(hint.toInt())));
        }
        // Returning false lets the ToolTip event go on, so Qt shows the tooltip that was just
        // updated.
        return false;
    }
};

} // namespace

void setGridTextHint(QWidget *control, GridText hint)
{
    // One follower serves the whole program. It is made on the first call and parented to the
    // application object, so it is deleted with it. A QCoreApplication must exist before the first
    // call.
    static HintFollower *follower = new HintFollower(QCoreApplication::instance());
    // Set at once as well, so the control has the text of the current language before any ToolTip
    // event, for example when toolTip() is read.
    control->setToolTip(gridText(hint));
    control->setProperty(HintProperty, int(hint));
    // Calling again with another hint replaces the property, so the follower reads the latest one.
    control->installEventFilter(follower);
}
