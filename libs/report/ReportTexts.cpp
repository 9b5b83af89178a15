/*
 * Holds the library's user-facing messages and field names in Simplified and Traditional Chinese
 * and returns one variant according to a process-wide language setting. Messages are looked up by
 * using a ReportText id as an index into texts; field names and their validation messages are
 * found by their JSON key in fieldTexts. Every lookup reads currentLanguage at call time, so
 * strings that were already built keep the language they were built in.
 */
#include "ReportTexts.h"

#include <array>

namespace {

struct TextPair
{
    const char16_t *simplified;
    const char16_t *traditional;
};

// Entries are found by position: the nth pair belongs to the ReportText value n, and the trailing
// comments name that id. A new id therefore needs its pair at the same place. Placeholders such as
// %1 are filled by the caller with QString::arg; for example, writePdf passes "PDF" to
// PrintFailed.
constexpr std::array texts = {
    TextPair{u"模版“%1”无法载入：%2", u"模板“%1”無法載入：%2"}, // LoadFailed
    TextPair{u"不是有效的模版数据（%1）", u"不是有效的模板資料（%1）"}, // NotJson
    TextPair{u"不是本系统的模版数据", u"不是本系統的模板資料"}, // WrongFormat
    TextPair{u"模版版本 %1 不受支持", u"模板版本 %1 不受支援"}, // UnsupportedVersion
    TextPair{u"模版种类不符：此引擎只载入%1模版", u"模板種類不符：此引擎只載入%1模板"}, // WrongKind
    TextPair{u"自由格式", u"自由格式"}, // KindFreeForm
    TextPair{u"表格", u"表格"}, // KindGrid
    TextPair{u"%1：%2", u"%1：%2"}, // BadField
    TextPair{u"%1：缺少%2", u"%1：缺少%2"}, // MissingField
    TextPair{u"对象名称“%1”重复", u"物件名稱“%1”重複"}, // DuplicateName
    TextPair{u"变量名称“%1”重复", u"變數名稱“%1”重複"}, // DuplicateVariable
    TextPair{u"%1：图片无法解码", u"%1：圖片無法解碼"}, // BadPicture
    TextPair{u"%1：单元格超出表格", u"%1：儲存格超出表格"}, // CellOutsideGrid
    TextPair{u"%1：单元格与“%2”重叠", u"%1：儲存格與“%2”重疊"}, // CellOverlap
    TextPair{u"%1过多（最多 %2 个）", u"%1過多（最多 %2 個）"}, // TooMany
    TextPair{u"%1：表达式错误：%2", u"%1：表示式錯誤：%2"}, // ExpressionSyntax
    TextPair{u"第%1页", u"第%1頁"}, // WherePage
    TextPair{u"对象“%1”", u"物件“%1”"}, // WhereObject
    TextPair{u"变量“%1”", u"變數“%1”"}, // WhereVariable
    TextPair{u"报表“%1”准备失败：%2", u"報表“%1”準備失敗：%2"}, // PrepareFailed
    TextPair{u"未知变量“%1”", u"未知變數“%1”"}, // UnknownVariable
    TextPair{u"未知函数“%1”", u"未知函式“%1”"}, // UnknownFunction
    TextPair{u"函数“%1”的参数个数不对", u"函式“%1”的引數個數不對"}, // ArgumentCount
    TextPair{u"“%1”不是数字", u"“%1”不是數字"}, // NotANumber
    TextPair{u"“%1”不是日期", u"“%1”不是日期"}, // NotADate
    TextPair{u"“%1”不是逻辑值", u"“%1”不是邏輯值"}, // NotABoolean
    TextPair{u"除数为零", u"除數為零"}, // DivisionByZero
    TextPair{u"表达式嵌套过深", u"表示式巢狀過深"}, // TooDeep
    TextPair{u"金额框“%1”放不下金额 %2", u"金額框“%1”放不下金額 %2"}, // AmountDoesNotFit
    TextPair{u"没有可用的打印机，这份没有打印。\n请管理员在系统中安装打印机，然后重新打印。", u"沒有可用的印表機，這份沒有列印。\n請管理員在系統中安裝印表機，然後重新列印。"}, // NoPrinter
    TextPair{u"打印失败：%1", u"列印失敗：%1"}, // PrintFailed
    TextPair{u"打印机“%1”已停止，这份没有打印。\n请检查打印机的电源、连线和纸张，再请管理员在系统的打印机管理中把它恢复为可用，然后重新打印。",
             u"印表機“%1”已停止，這份沒有列印。\n請檢查印表機的電源、連線和紙張，再請管理員在系統的印表機管理中把它恢復為可用，然後重新列印。"}, // QueueStopped
    TextPair{u"打印机“%1”目前不接受打印作业，这份没有打印。\n请管理员在系统的打印机管理中让它重新接受作业，或在打印设置中选择另一部打印机。",
             u"印表機“%1”目前不接受列印工作，這份沒有列印。\n請管理員在系統的印表機管理中讓它重新接受工作，或在列印設定中選擇另一部印表機。"}, // QueueRejecting
    TextPair{u"系统中没有打印机“%1”，这份没有打印。\n请在打印设置中选择另一部打印机，或请管理员安装这部打印机。",
             u"系統中沒有印表機“%1”，這份沒有列印。\n請在列印設定中選擇另一部印表機，或請管理員安裝這部印表機。"}, // QueueMissing
    TextPair{u"本机的打印服务没有运行，这份没有打印。\n请管理员启动打印服务，然后重新打印。",
             u"本機的列印服務沒有執行，這份沒有列印。\n請管理員啟動列印服務，然後重新列印。"}, // PrintServiceDown
    TextPair{u"打印机“%1”没有接收这份打印作业，这份没有打印。\n请稍后重新打印；仍然不行时，请管理员检查打印服务。",
             u"印表機“%1”沒有接收這份列印工作，這份沒有列印。\n請稍後重新列印；仍然不行時，請管理員檢查列印服務。"}, // JobNotTaken
    TextPair{u"打印机“%1”没有完成这份打印作业，可能没有打印出来。\n请检查打印机和已打印出的纸张，需要时再打印一次。",
             u"印表機“%1”沒有完成這份列印工作，可能沒有印出來。\n請檢查印表機和已印出的紙張，需要時再列印一次。"}, // JobFailed
    TextPair{u"技术信息：%1", u"技術資訊：%1"}, // TechnicalDetail
    TextPair{u"无法写入文件“%1”", u"無法寫入檔案“%1”"}, // WriteFailed
    TextPair{u"无法读取文件“%1”", u"無法讀取檔案“%1”"}, // ReadFailed
    TextPair{u"报表预览文件", u"報表預覽檔案"}, // PreparedFiles
    TextPair{u"“%1”不是有效的报表预览文件", u"“%1”不是有效的報表預覽檔案"}, // BadPreparedFile
    TextPair{u"报表没有页面", u"報表沒有頁面"}, // NoPages
    TextPair{u"缺少“]”", u"缺少“]”"}, // SyntaxUnclosedBracket
    TextPair{u"缺少“)”", u"缺少“)”"}, // SyntaxUnclosedParen
    TextPair{u"字符串没有结束", u"字串沒有結束"}, // SyntaxUnclosedString
    TextPair{u"意外的“%1”", u"意外的“%1”"}, // SyntaxUnexpected
    TextPair{u"表达式为空", u"表示式為空"}, // SyntaxEmpty
    TextPair{u"文本框放不下文字“%1”（字号 %2 磅时仍然超出）", u"文字框放不下文字“%1”（字級 %2 點時仍然超出）"}, // TextDoesNotFit
    TextPair{u"“%1”", u"“%1”"}, // WhereField
    TextPair{u"报表预览文件“%1”太大，无法打开", u"報表預覽檔案“%1”太大，無法開啟"}, // PreparedFileTooLarge
};
// The assertion catches a missing or extra pair, but not two pairs in swapped order.
static_assert(texts.size() == size_t(ReportText::Count), "one text pair per id");

struct FieldText
{
    const char16_t *key;
    TextPair word;
    // An empty problem pair written as {} leaves both pointers null, and reportFieldProblem tests
    // for that.
    TextPair problem; // empty: "<word>的值不对"
};

// Keys are the template's JSON keys. The lookup is a linear search where the first match wins, so
// a repeated key would hide any later entry with the same key.
constexpr std::array fieldTexts = {
    FieldText{u"x", {u"左边位置", u"左邊位置"}, {u"左边位置不是 -4000 到 4000 毫米之间的数", u"左邊位置不是 -4000 到 4000 毫米之間的數"}},
    FieldText{u"y", {u"顶端位置", u"頂端位置"}, {u"顶端位置不是 -4000 到 4000 毫米之间的数", u"頂端位置不是 -4000 到 4000 毫米之間的數"}},
    FieldText{u"w", {u"宽度", u"寬度"}, {u"宽度不是 0 到 4000 毫米之间的数", u"寬度不是 0 到 4000 毫米之間的數"}},
    FieldText{u"h", {u"高度", u"高度"}, {u"高度不是 0 到 4000 毫米之间的数", u"高度不是 0 到 4000 毫米之間的數"}},
    FieldText{u"width", {u"纸张宽度", u"紙張寬度"}, {u"纸张宽度不是 10 到 2000 毫米之间的数", u"紙張寬度不是 10 到 2000 毫米之間的數"}},
    FieldText{u"height", {u"纸张高度", u"紙張高度"}, {u"纸张高度不是 10 到 2000 毫米之间的数", u"紙張高度不是 10 到 2000 毫米之間的數"}},
    FieldText{u"cells", {u"金额格数", u"金額格數"}, {u"金额格数不是 1 到 18 之间的整数", u"金額格數不是 1 到 18 之間的整數"}},
    FieldText{u"decimals", {u"小数位数", u"小數位數"}, {u"小数位数不是整数，或不少于金额格数", u"小數位數不是整數，或不少於金額格數"}},
    FieldText{u"symbol", {u"金额符号", u"金額符號"}, {u"金额符号不是文字，或超过 4 个字", u"金額符號不是文字，或超過 4 個字"}},
    FieldText{u"lineWidth", {u"线宽", u"線寬"}, {u"线宽不是合理的毫米数", u"線寬不是合理的毫米數"}},
    FieldText{u"text", {u"内容", u"內容"}, {u"内容不是文字，或超过 20000 个字", u"內容不是文字，或超過 20000 個字"}},
    FieldText{u"font", {u"字体", u"字型"}, {u"字体的写法不对，或字体名称为空", u"字型的寫法不對，或字型名稱為空"}},
    FieldText{u"family", {u"字体", u"字型"}, {}},
    FieldText{u"size", {u"字号", u"字號"}, {u"字号不是 1 到 200 磅之间的数", u"字號不是 1 到 200 點之間的數"}},
    FieldText{u"bold", {u"粗体", u"粗體"}, {}},
    FieldText{u"italic", {u"斜体", u"斜體"}, {}},
    FieldText{u"align", {u"水平对齐", u"水平對齊"}, {u"水平对齐不是靠左、居中或靠右", u"水平對齊不是靠左、置中或靠右"}},
    FieldText{u"valign", {u"垂直对齐", u"垂直對齊"}, {u"垂直对齐不是靠上、居中或靠下", u"垂直對齊不是靠上、置中或靠下"}},
    FieldText{u"wrap", {u"自动换行", u"自動換行"}, {}},
    FieldText{u"fit", {u"缩小字体填充", u"縮小字型填充"}, {}},
    FieldText{u"frame", {u"边框线", u"邊框線"}, {}},
    FieldText{u"literal", {u"文字方式", u"文字方式"}, {}},
    FieldText{u"color", {u"颜色", u"顏色"}, {u"颜色不是 #rrggbb 的写法", u"顏色不是 #rrggbb 的寫法"}},
    FieldText{u"type", {u"种类", u"種類"}, {u"种类不是文本、金额框、图片或线条", u"種類不是文字、金額框、圖片或線條"}},
    FieldText{u"name", {u"名称", u"名稱"}, {u"名称超过 64 个字符或含有控制字符", u"名稱超過 64 個字元或含有控制字元"}},
    FieldText{u"printable", {u"是否打印", u"是否列印"}, {}},
    FieldText{u"cell", {u"单元格", u"單元格"}, {u"单元格只能用在表格模板里，且要写明行和列", u"單元格只能用在表格模板裡，且要寫明列和欄"}},
    FieldText{u"row", {u"单元格的行", u"單元格的列"}, {}},
    FieldText{u"column", {u"单元格的列", u"單元格的欄"}, {}},
    FieldText{u"rowSpan", {u"合并的行数", u"合併的列數"}, {}},
    FieldText{u"columnSpan", {u"合并的列数", u"合併的欄數"}, {}},
    FieldText{u"symbolAligned", {u"金额符号位置", u"金額符號位置"}, {}},
    FieldText{u"gridLines", {u"金额格线", u"金額格線"}, {}},
    FieldText{u"plain", {u"金额写法", u"金額寫法"}, {}},
    FieldText{u"data", {u"图片数据", u"圖片資料"}, {}},
    FieldText{u"value", {u"值", u"值"}, {u"值不符合变量的类型或太长", u"值不符合變數的型別或太長"}},
    FieldText{u"grid", {u"表格线", u"表格線"}, {u"表格的写法不对，或与模板种类不符", u"表格的寫法不對，或與模板種類不符"}},
    FieldText{u"left", {u"表格左边位置", u"表格左邊位置"}, {u"表格左边位置不是 -4000 到 4000 毫米之间的数", u"表格左邊位置不是 -4000 到 4000 毫米之間的數"}},
    FieldText{u"top", {u"表格顶端位置", u"表格頂端位置"}, {u"表格顶端位置不是 -4000 到 4000 毫米之间的数", u"表格頂端位置不是 -4000 到 4000 毫米之間的數"}},
    FieldText{u"columns", {u"列宽", u"欄寬"}, {u"列宽不是 0.1 到 4000 毫米之间的数", u"欄寬不是 0.1 到 4000 毫米之間的數"}},
    FieldText{u"rows", {u"行高", u"列高"}, {u"行高不是 0.1 到 4000 毫米之间的数", u"列高不是 0.1 到 4000 毫米之間的數"}},
    FieldText{u"lines", {u"是否打印表格线", u"是否列印表格線"}, {}},
    FieldText{u"objects", {u"对象", u"物件"}, {}},
    FieldText{u"pages", {u"页面", u"頁面"}, {}},
    FieldText{u"variables", {u"变量", u"變數"}, {}},
    FieldText{u"kind", {u"模板种类", u"模板種類"}, {u"模板种类不是自由格式或表格", u"模板種類不是自由格式或表格"}},
};

// 0 selects the Simplified texts and 1 the Traditional texts; the library starts with Simplified.
int currentLanguage = 0;

QString pick(const TextPair &t)
{
    return QString::fromUtf16(currentLanguage == 1 ? t.traditional : t.simplified);
}

const FieldText *fieldText(const QString &key)
{
    // The comparison is exact and case-sensitive, so "Width" does not match "width".
    for (const FieldText &f : fieldTexts)
        if (key == QStringView(f.key))
            return &f;
    return nullptr;
}

} // namespace

void setReportLanguage(int language)
{
    // Any other value is ignored, and the previous language stays.
    if (language == 0 || language == 1)
        currentLanguage = language;
}

int reportLanguage()
{
    return currentLanguage;
}

QString reportText(ReportText id)
{
    // at() checks the bound, so an id outside the table, such as ReportText::Count, throws
    // std::out_of_range instead of reading past the array.
    return pick(texts.at(static_cast<size_t>(id)));
}

QString reportFieldWord(const QString &key)
{
    const FieldText *f = fieldText(key);
    // An unknown key is returned unchanged, so a message still names the field.
    return f ? pick(f->word) : key;
}

QString reportFieldProblem(const QString &key)
{
    const FieldText *f = fieldText(key);
    if (!f)
        return key;
    // Entries with an empty problem, such as "bold", get their field word followed by the generic
    // suffix for the current language.
    if (f->problem.simplified)
        return pick(f->problem);
    return pick(f->word) + (currentLanguage == 1 ? QStringLiteral("的值不對") : QStringLiteral("的值不对"));
}
