#include "bills/query/FilterTexts.h"

#include "data/Globals.h"

namespace {

struct Pair
{
    const char16_t *simplified;
    const char16_t *traditional;
};

QString pick(const Pair &p)
{
    return QString::fromUtf16(Language == 1 ? p.traditional : p.simplified);
}

} // namespace

namespace FilterTexts {

QString op(FilterOp op)
{
    static const Pair texts[] = {
        {u"等于", u"等于"},
        {u"不等于", u"不等于"},
        {u"小于", u"小于"},
        {u"小于等于", u"小于等于"},
        {u"大于", u"大于"},
        {u"大于等于", u"大于等于"},
        {u"相似", u"相似"},
        {u"不相似", u"不相似"},
        {u"在...之间", u"在...之間"},
        {u"不在...之间", u"不在...之間"},
        {u"包含", u"包含"},
        {u"不包含", u"不包含"},
        {u"昨天", u"昨天"},
        {u"今天", u"今天"},
        {u"明天", u"明天"},
        {u"前一周", u"前一周"},
        {u"前一月", u"前一月"},
        {u"前一年", u"前一年"},
        {u"本周", u"本周"},
        {u"本月", u"本月"},
        {u"本年", u"本年"},
        {u"下一周", u"下一周"},
        {u"下一月", u"下一月"},
        {u"下一年", u"下一年"},
        {u"为空", u"為空"},
        {u"不为空", u"不為空"},
    };
    static_assert(std::size(texts) == int(FilterOp::NotBlank) + 1);
    return pick(texts[int(op)]);
}

QString group(FilterGroupOp op)
{
    static const Pair texts[] = {
        {u"并且", u"并且"},
        {u"或者", u"或者"},
        {u"非并且", u"非并且"},
        {u"非或者", u"非或者"},
    };
    return pick(texts[int(op)]);
}

QString valueAnd() { return pick({u"并且", u"并且"}); }
QString addCondition() { return pick({u"添加条件(&C)", u"添加條件(&C)"}); }
QString addGroup() { return pick({u"添加组(&G)", u"添加組(&G)"}); }
QString removeRow() { return pick({u"删除行(&R)", u"刪除行(&R)"}); }
QString clearAll() { return pick({u"清除(&A)", u"清除(&A)"}); }
QString addConditionHint() { return pick({u"按此按钮增加新条件", u"按此按鈕增加新條件"}); }
QString appliesToConditions() { return pick({u"使用下面的条件", u"使用下面的條件"}); }
QString root() { return pick({u"<根>", u"<根>"}); }
QString empty() { return pick({u"<空>", u"<空>"}); }
QString cantBuildFilter() { return pick({u"不能从源建立过滤", u"不能從源建立過濾"}); }
QString invalidValue() { return pick({u"输入值非法", u"輸入值非法"}); }
QString trueText() { return pick({u"是", u"是"}); }
QString falseText() { return pick({u"否", u"否"}); }
QString ok() { return pick({u"确定", u"確定"}); }
QString cancel() { return pick({u"取消", u"取消"}); }

QString unknownField(const QString &name)
{
    return cantBuildFilter() + QStringLiteral(": ") + name;
}

} // namespace FilterTexts
