// The data module: the one database connection, the shared tables and queries, the record
// rules, start-up (formats, registry, settings, connection, schema upgrade, the built-in
// cheque template, the global lists) and the translation of the message table.
#pragma once

#include "data/Globals.h"
#include "libs/dataset/DataSet.h"
#include "libs/dataset/DbConnection.h"
#include "libs/platform/LanguageStore.h"

#include <QObject>
#include <memory>

class DbError;
class ReportEngine;

class TDataM : public QObject
{
    Q_OBJECT
public:
    // appPath: the program folder (with a trailing separator); empty means the executable's.
    explicit TDataM(const QString &appPath = QString(), QObject *parent = nullptr);
    ~TDataM() override;

    enum class StartResult { Ready, UpdatePending, Ended };
    // Start-up; Ended after its message has been shown (the program then ends).
    StartResult DataModuleCreate();
    void DataModuleDestroy();

    // Loads the current language's text file and translates the message table.
    void TranslateStrings();
    // The current language's text of name in a section of the language file.
    QString translate(const QString &section, const QString &name) const { return m_language.text(section, name); }

    static bool FieldExists(DbConnection &connection, const QString &table, const QString &field);
    // The start-up failure message: "连接数据库发生错误！", the cause in the clerk's words, the detail.
    static QString connectErrorText(const DbError &error);
    static bool IndexExists(DbConnection &connection, const QString &index);
    // Creates the query windows' indexes that the database lacks (start-up upgrade).
    static void EnsureQueryIndexes(DbConnection &connection);

    // Record rules: an empty required field cancels the edit and ends the action silently.
    void BankBeforePost(DataSet &ds);
    void BasicBankTableBeforePost(DataSet &ds);
    void BasicReportLinkTableBeforePost(DataSet &ds);
    void MoneyKindBeforePost(DataSet &ds);

    DbConnection *ConnData;
    SqlCommand CFGCommand;
    DataSet *AddDataQuery;
    DataSet *CompanyTable;
    DataSet *UserTable;
    DataSet *Bank;
    DataSet *MoneyKind;
    DataSet *Customer;
    DataSet *CustomerQuery;
    DataSet *CustomerLBQuery;
    DataSet *BasicBankTable;
    DataSet *BasicPJTypeTable;
    DataSet *BasicReportTable;
    DataSet *BasicReportTable1;
    DataSet *BasicReportTableBak;
    DataSet *BasicReportLinkTable;
    DataSet *SelectReport;

    // The two report engines, each keeping its own last report: free-form and grid templates.
    ReportEngine *RMReport1;
    ReportEngine *RMGridReport1;
    ReportEngine *engineFor(bool isGrid) const { return isGrid ? RMGridReport1 : RMReport1; }

    // Loads the template of this code into the engine its grid flag names and sets that
    // engine's report name. An unknown code or a template the engine refuses shows its message
    // and ends the user action (Abort); reportName and isGrid are set only on success.
    bool LoadReportTemplate(const QString &templateCode, QString &reportName, bool &isGrid);

    // The designer's save: stores the report of the engine that DesignIsGrid names (report and
    // reportName are not used). saveAs stores nothing and sets saved to false.
    void RMDesigner1SaveReport(const ReportEngine *report, QString &reportName, bool saveAs, bool &saved);

    // The template being designed; template management fills them before the designer opens.
    bool IsNewTemplate = false;
    bool DesignIsGrid = false;
    bool DesignNoDelete = false;
    bool DesignDisplay = false;
    bool SaveBackupToo = false;
    bool DesignMulCurrency = false;
    QString DesignTemplateCode;
    QString DesignTemplateTypeCode;
    QString DesignTemplateName;
    QString DesignTemplateExplain;
    QString DesignBankCode;

    // The database password of both files (kept for the connection strings; SQLite files
    // carry no password).
    static constexpr const char *DatabasePassword = "5e8c02d7b19f46a3e0c8";
    static QString connectionStringFor(const QString &file);

    // Language switch: closes every data set and the connection, opens the database of the
    // language (ConnStrGB or ConnStrBig5) and reopens the data sets that were open, the global
    // lists refilled and the logged-in company (by tax number) current again. When the database
    // cannot be opened the previous one is opened again and the DbError is rethrown.
    void SwitchDatabase(int language);

private:
    void connectAndUpgrade(QString &step);
    void refreshBuiltInChequeTemplate();
    void fillGlobalLists();
    LanguageStore m_language;
    std::unique_ptr<ReportEngine> m_freeFormEngine;
    std::unique_ptr<ReportEngine> m_gridEngine;
};

extern TDataM *DataM;

// The window layer's skin engine registers its loader here, as the data module includes no
// window code; start-up hands it the skin name chosen in set.ini. A name without a skin file
// (or an empty name) keeps the built-in look.
using SkinFileLoader = bool (*)(const QString &skinName);
extern SkinFileLoader SkinData1Load;

// A text of the interface that the code writes in Simplified Chinese (a label or column title
// without a control name of its own), in the current language: the language file's section
// [Texts] maps such texts, "Simplified=translation"; a text it does not name stays as written.
QString InterfaceText(const QString &text);

// Names of the language files, by Language.
QString languageFileName(int language);
