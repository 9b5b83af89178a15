// The grid pieces' own texts (header and footer menus, the column filter list, the filter
// dialog's operators and commands, the navigator's hints, the empty-grid line) in Simplified and
// Traditional Chinese. Every lookup reads the current Language, so whatever a window builds or
// draws after a language switch shows the new language; the switch has nothing to apply here.
#pragma once

#include <QString>

class QWidget;

// One text, by the grid library's English default it stands for. Several entries share a
// default ("None", "OK", "AND") yet are different texts in different places, so each has its own
// name. The table in GridTexts.cpp keeps each entry's place in the library's full table.
enum class GridText : int {
    // Grid views
    NoDataToDisplay,
    Customization,
    Columns,

    // Header and footer pop-up menus
    MenuNone,
    SortAscending,
    SortDescending,
    ClearSorting,
    GroupByThisField,
    RemoveFromGrouping,
    GroupByBox,
    Alignment,
    AlignLeft,
    AlignRight,
    AlignCenter,
    RemoveThisColumn,
    FieldChooser,
    BestFit,
    BestFitAllColumns,
    Footer,
    GroupFooters,
    Sum,
    Min,
    Max,
    Count,
    Average,
    SummaryNone,

    // Filter operators and the column filter drop-down list
    Equals,
    DoesNotEqual,
    IsLessThan,
    IsLessThanOrEqualTo,
    IsGreaterThan,
    IsGreaterThanOrEqualTo,
    Like,
    NotLike,
    Between,
    NotBetween,
    In,
    NotIn,
    IsYesterday,
    IsToday,
    IsTomorrow,
    IsLastWeek,
    IsLastMonth,
    IsLastYear,
    IsThisWeek,
    IsThisMonth,
    IsThisYear,
    IsNextWeek,
    IsNextMonth,
    IsNextYear,
    And,
    Or,
    Not,
    Blank,
    IsBlank,
    IsNotBlank,
    BeginsWith,
    DoesNotBeginWith,
    EndsWith,
    DoesNotEndWith,
    Contains,
    DoesNotContain,
    FilterAll,
    FilterCustom,
    FilterBlanks,
    FilterNonBlanks,

    // The filter control (advanced filter dialog) and the custom filter dialog
    GroupAnd,
    GroupOr,
    GroupNotAnd,
    GroupNotOr,
    Filter,
    AddCondition,
    AddGroup,
    RemoveRow,
    ClearAll,
    AddConditionHint,
    AppliesToConditions,
    Root,
    Empty,
    CantBuildFilter,
    CustomFilter,
    InvalidValue,
    Use,
    AnySingleCharacter,
    AnySeriesOfCharacters,
    CustomFilterAnd,
    CustomFilterOr,
    ShowRowsWhere,
    FilterOk,
    FilterCancel,

    // The date editor's drop-down (date values in filters)
    DateClear,
    DateNow,
    DateOk,
    DateToday,
    InvalidDate,

    // The navigator's button hints
    FirstRecord,
    PriorRecord,
    PriorPage,
    NextRecord,
    NextPage,
    LastRecord,
    InsertRecord,
    DeleteRecord,
    EditRecord,
    PostEdit,
    CancelEdit,
    RefreshData,
    SaveBookmark,
    GotoBookmark,

    // The yes/no editor's values (entries of the table whose places this program does not keep)
    BooleanTrue,
    BooleanFalse,
};

// The text in the current Language (1 Traditional, anything else Simplified).
QString gridText(GridText id);
// The text in the given language (0 Simplified, 1 Traditional).
QString gridText(GridText id, int language);

// Gives a control (a navigator button, say) a hint from the grid texts. The hint is read again
// each time it shows, so it follows a language switch while the window stays open.
void setGridTextHint(QWidget *control, GridText hint);
