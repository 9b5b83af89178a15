#include "data/DataMUnit.h"
#include "data/ErrorTexts.h"
#include "data/FieldCaptions.h"
#include "data/InterfaceLanguage.h"
#include "data/MessageTable.h"
#include "data/MsgBox.h"
#include "data/ReportFunctions.h"
#include "data/Settings.h"
#include "data/TemplateStore.h"
#include "data/UserAction.h"
#include "libs/dataset/DbError.h"
#include "libs/platform/DateFormats.h"
#include "libs/platform/ProcessStart.h"
#include "libs/platform/Registry.h"
#include "libs/report/ReportEngine.h"
#include "libs/report/ReportTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

TDataM *DataM = nullptr;

namespace {
const QString RegistryKey = QStringLiteral("\\SOFTWARE\\Corvane\\Tallyfern");
const QString ChequeTemplateFile = QStringLiteral("mb/通用支票2010.rmf");

// The built-in cheque template file cannot be read. Start-up ends before the log-in, so the
// clerk's remedy is in the folder, not in a window of the program.
class TemplateFileError : public DbError
{
public:
    using DbError::DbError;
};

void requireFields(DataSet &ds, std::initializer_list<const char *> fields)
{
    for (const char *f : fields) {
        // A text of blanks is not empty: the rule does not trim.
        if (ds.text(QString::fromLatin1(f)).isEmpty()) {
            ds.cancel();
            Abort();
        }
    }
}
} // namespace

SkinFileLoader SkinData1Load = nullptr;

QString InterfaceText(const QString &text)
{
    if (!DataM || text.isEmpty())
        return text;
    const QString translated = DataM->translate(QStringLiteral("Texts"), text.trimmed());
    return translated.isEmpty() ? text : translated;
}

QString languageFileName(int language)
{
    return language == 1 ? QStringLiteral("CHT.txt") : QStringLiteral("CHS.txt");
}

TDataM::TDataM(const QString &appPath, QObject *parent)
    : QObject(parent), ConnData(new DbConnection(this)), CFGCommand(ConnData)
{
    AppPath = appPath.isEmpty() ? QCoreApplication::applicationDirPath() : appPath;
    if (!AppPath.endsWith(u'/'))
        AppPath += u'/';

    auto table = [this](const char *name) {
        auto *ds = new DataSet(ConnData, this);
        ds->setTableName(QString::fromLatin1(name));
        return ds;
    };
    AddDataQuery = new DataSet(ConnData, this);
    CompanyTable = table("Company");
    UserTable = table("users");
    Bank = table("bank");
    Bank->setIndexFieldNames(QStringLiteral("TaxNo"));
    Bank->setMasterSource(CompanyTable, QStringLiteral("TaxNo"), QStringLiteral("TaxNo"));
    Bank->beforePost = [this](DataSet &ds) { BankBeforePost(ds); };
    MoneyKind = table("MoneyKind");
    MoneyKind->beforePost = [this](DataSet &ds) { MoneyKindBeforePost(ds); };
    Customer = table("Customer");
    Customer->setIndexFieldNames(QStringLiteral("CompanyCode"));
    CustomerQuery = new DataSet(ConnData, this);
    CustomerQuery->setSql(QStringLiteral("select * from Customer"));
    CustomerLBQuery = new DataSet(ConnData, this);
    CustomerLBQuery->setSql(QStringLiteral("SELECT CompanyType\nFROM Customer\nGROUP BY CompanyType"));
    BasicBankTable = table("Basic_bank");
    BasicBankTable->beforePost = [this](DataSet &ds) { BasicBankTableBeforePost(ds); };
    BasicPJTypeTable = table("Basic_PJ_Type");
    BasicReportTable = table("Basic_Report");
    BasicReportTable1 = table("Basic_Report");
    BasicReportTable1->setFieldNames({QStringLiteral("TemplateCode"), QStringLiteral("TemplateName")});
    BasicReportTableBak = table("Basic_Report_Bak");
    BasicReportLinkTable = table("Basic_Report_Link");
    BasicReportLinkTable->beforePost = [this](DataSet &ds) { BasicReportLinkTableBeforePost(ds); };
    SelectReport = table("report_view");

    // Constructing an engine only sets up an empty report: nothing is read at start-up.
    m_freeFormEngine = std::make_unique<ReportEngine>(ReportKind::FreeForm);
    m_gridEngine = std::make_unique<ReportEngine>(ReportKind::Grid);
    RMReport1 = m_freeFormEngine.get();
    RMGridReport1 = m_gridEngine.get();
    RMReport1->setUserFunctionHandler(RMReport1UserFunction);
    RMGridReport1->setUserFunctionHandler(RMReport1UserFunction);
}

TDataM::~TDataM()
{
    DataModuleDestroy();
    if (DataM == this)
        DataM = nullptr;
}

QString TDataM::connectionStringFor(const QString &file)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + AppPath + file
           + QStringLiteral(";Persist Security Info=False;Jet OLEDB:Database Password=") + QLatin1String(DatabasePassword);
}

TDataM::StartResult TDataM::DataModuleCreate()
{
    // 1. The process's date and time formats come first: everything after relies on them.
    DateFormats::setProcessFormats();

    // 3. The upgrade flag.
    SetupFlag.clear();
    RegistryStore &reg = registry();
    if (reg.openKey(RegistryKey))
        SetupFlag = reg.readString(RegistryKey, QStringLiteral("setup")).value_or(QString());

    // 4. A pending upgrade starts the upgrade program; the program ends after start-up.
    if (SetupFlag == u"update") {
        const QString updater = AppPath + QStringLiteral("updatetool.exe");
        if (QFileInfo(updater).isFile())
            startDetached(updater);
        else
            MsgBox(SCnUpdaterNotExist, MsgError);
    }

    // 6. The skin: its file is loaded when it exists, else the built-in look stays.
    SkinName = IniReadString(SetIniFile(), AppSection, QStringLiteral("skin"), QString());
    if (SkinData1Load)
        SkinData1Load(SkinName); // an empty name keeps the built-in look

    // 7.-8. Connection strings and the language.
    ConnStrGB = connectionStringFor(QStringLiteral("pj.mdb"));
    ConnStrBig5 = connectionStringFor(QStringLiteral("pjft.mdb"));
    ConnData->close();
    Language = IniReadInteger(SetIniFile(), AppSection, QStringLiteral("Language"), 0);
    if (Language == 0) {
        ConnData->setConnectionString(ConnStrGB);
    } else if (Language == 1) {
        ConnData->setConnectionString(ConnStrBig5);
    } else {
        MsgBox(QStringLiteral("Languages is not exist!"), MsgError);
        return StartResult::Ended;
    }
    // The engines' own texts follow the language as their resource files did.
    setReportLanguage(Language);
    // Qt's own texts, the locale and the interface face of the language.
    ApplyInterfaceLanguage(Language);

    // 9. Messages in the current language, and the application title.
    TranslateStrings();
    QCoreApplication::setApplicationName(AppTitleName);

    // 10. Connection and schema, with the step label kept for the failure message.
    QString step;
    try {
        connectAndUpgrade(step);
    } catch (const TemplateFileError &e) {
        MsgBox(SCnConnectError + QStringLiteral("\r\n") + fillMessage(SCnTemplateFileDamaged, ChequeTemplateFile)
                   + QStringLiteral("\r\n") + e.message() + QStringLiteral("\r\n") + step + QStringLiteral("\r\n") + AppPath,
               MsgError);
        return StartResult::Ended;
    } catch (const DbError &e) {
        MsgBox(connectErrorText(e) + QStringLiteral("\r\n") + step + QStringLiteral("\r\n") + AppPath, MsgError);
        return StartResult::Ended;
    }

    // 11.-12. The global lists and the capital-numeral options.
    try {
        fillGlobalLists();
    } catch (const DbError &e) {
        MsgBox(connectErrorText(e), MsgError);
        return StartResult::Ended;
    }
    DXYuan = IniReadBool(SetIniFile(), AppSection, QStringLiteral("DXYuan"), false);
    MonthAdd0 = IniReadBool(SetIniFile(), AppSection, QStringLiteral("MonthAdd0"), false);

    return SetupFlag == u"update" ? StartResult::UpdatePending : StartResult::Ready;
}

void TDataM::SwitchDatabase(int language)
{
    const QList<DataSet *> dataSets = findChildren<DataSet *>();
    QList<DataSet *> wereOpen;
    for (DataSet *ds : dataSets) {
        if (ds->isActive())
            wereOpen << ds;
        ds->close();
    }
    // Masters were made before their details, so reopening in that order keeps details in step.
    auto connectAndReopen = [this, &wereOpen](const QString &connectionString) {
        ConnData->close();
        ConnData->setConnectionString(connectionString);
        ConnData->open();
        if (!FieldExists(*ConnData, QStringLiteral("bank"), QStringLiteral("BankNum"))) {
            CFGCommand.commandText = QStringLiteral("alter table bank add BankNum VARCHAR(50)");
            CFGCommand.parameters.clear();
            CFGCommand.execute();
        }
        for (DataSet *ds : std::as_const(wereOpen))
            ds->open();
        if (!CompanyTable->isActive())
            CompanyTable->open();
    };
    const QString previous = ConnData->connectionString();
    try {
        connectAndReopen(language == 1 ? ConnStrBig5 : ConnStrGB);
    } catch (const DbError &) {
        for (DataSet *ds : dataSets)
            ds->close();
        connectAndReopen(previous);
        throw;
    }
    fillGlobalLists();
    if (CompanyTable->locate(QStringLiteral("TaxNo"), {CurrentTaxNo})) {
        CurrentCompanyName = CompanyTable->text(QStringLiteral("CompanyName"));
        CurrentProvince = CompanyTable->text(QStringLiteral("Province"));
        CurrentCity = CompanyTable->text(QStringLiteral("City"));
    }
}

void TDataM::connectAndUpgrade(QString &step)
{
    // The step names where a failure happened, in the language of the message it ends.
    step = InterfaceText(QStringLiteral("准备连接"));
    ConnData->open();
    step = InterfaceText(QStringLiteral("连接完成"));
    step = InterfaceText(QStringLiteral("更新表"));
    if (!FieldExists(*ConnData, QStringLiteral("bank"), QStringLiteral("BankNum"))) {
        CFGCommand.commandText = QStringLiteral("alter table bank add BankNum VARCHAR(50)");
        CFGCommand.parameters.clear();
        CFGCommand.execute();
    }
    EnsureQueryIndexes(*ConnData);
    step = InterfaceText(QStringLiteral("打开表"));
    CompanyTable->open();
    if (QFileInfo(AppPath + ChequeTemplateFile).isFile()) {
        step = InterfaceText(QStringLiteral("模板更新"));
        refreshBuiltInChequeTemplate();
    }
    step = InterfaceText(QStringLiteral("连接并更新成功"));
}

QString TDataM::connectErrorText(const DbError &error)
{
    return SCnConnectError + QStringLiteral("\r\n") + DbErrorText(error);
}

bool TDataM::FieldExists(DbConnection &connection, const QString &table, const QString &field)
{
    return connection.fieldNames(table).contains(field, Qt::CaseInsensitive);
}

void TDataM::EnsureQueryIndexes(DbConnection &connection)
{
    // The query windows' indexes (the company and template scope, and the amount order), for a
    // database made before they were: created once, on the first start-up that misses them.
    static const char *const QueryIndexes[][2] = {
        {"bank_check_scope", "bank_check (TaxNo, TemplateCode, MakeDate)"},
        {"bank_jzd_scope", "bank_jzd (TaxNo, TemplateCode, MakeDate)"},
        {"bank_hp_scope", "bank_hp (TaxNo, TemplateCode, MakeDate)"},
        {"bank_xjck_scope", "bank_xjck (TaxNo, TemplateCode, MakeDate)"},
        {"EMS_YZGN_scope", "EMS_YZGN (TaxNo, TemplateCode, MakeDate)"},
        {"EMS_YZTC_scope", "EMS_YZTC (TaxNo, TemplateCode, MakeDate)"},
        {"EMS_SFSY_scope", "EMS_SFSY (TaxNo, TemplateCode, MakeDate)"},
        {"bank_check_amount", "bank_check (TaxNo, TemplateCode, MoneyT)"},
        {"bank_jzd_amount", "bank_jzd (TaxNo, TemplateCode, MoneyT)"},
        {"bank_hp_amount", "bank_hp (TaxNo, TemplateCode, MoneyT)"},
        {"bank_xjck_amount", "bank_xjck (TaxNo, TemplateCode, MoneyT)"},
    };
    // A database that keeps the planner's statistics gets them for a new index too: an index
    // without them beside indexes with them misleads the planner (a date range then walks the
    // company's rows in amount order instead of reading the days asked for).
    const bool statistics = !connection.select(QStringLiteral("select 1 from sqlite_master where name = 'sqlite_stat1'")).isEmpty();
    for (const auto &[name, on] : QueryIndexes) {
        if (IndexExists(connection, QLatin1String(name)))
            continue;
        connection.execute(QStringLiteral("create index %1 on %2").arg(QLatin1String(name), QLatin1String(on)));
        if (statistics)
            connection.execute(QStringLiteral("analyze %1").arg(QLatin1String(name)));
    }
}

bool TDataM::IndexExists(DbConnection &connection, const QString &index)
{
    return !connection.select(QStringLiteral("select 1 from sqlite_master where type = 'index' and name = :n"),
                              {{QStringLiteral(":n"), index}}).isEmpty();
}

void TDataM::refreshBuiltInChequeTemplate()
{
    const QString code = QStringLiteral("001");
    const QString name = QStringLiteral("通用支票");
    if (!BasicReportTableBak->isActive())
        BasicReportTableBak->open();
    if (!BasicReportTableBak->locate(QStringLiteral("TemplateCode;TemplateName"), {code, name}))
        return;
    // An empty build time counts as earlier than the threshold: such a row was never refreshed.
    const QDateTime threshold(QDate(2011, 3, 1), QTime(0, 0, 1));
    const QDateTime built = BasicReportTableBak->asDateTime(QStringLiteral("BuildTime"));
    if (built.isValid() && built >= threshold)
        return;

    QFile file(AppPath + ChequeTemplateFile);
    if (!file.open(QIODevice::ReadOnly))
        throw TemplateFileError(QStringLiteral("Cannot open the template file '%1'.").arg(file.fileName()));
    const QByteArray data = file.readAll();
    if (data.isEmpty())
        throw TemplateFileError(QStringLiteral("The template file '%1' is empty.").arg(file.fileName()));
    // The engine validates the file before anything is written: a damaged file stops the
    // start-up with its reason and leaves the stored templates as they are.
    QString loadError;
    if (!RMReport1->loadFromData(data, QFileInfo(file.fileName()).fileName(), &loadError))
        throw TemplateFileError(loadError);

    const QDateTime now = QDateTime::currentDateTime();
    Transaction transaction(*ConnData);
    BasicReportTableBak->edit();
    BasicReportTableBak->setValue(QStringLiteral("BuildTime"), now);
    BasicReportTableBak->setValue(QStringLiteral("TemplateData"), data);
    BasicReportTableBak->post();
    if (!BasicReportTable->isActive())
        BasicReportTable->open();
    if (BasicReportTable->locate(QStringLiteral("TemplateCode;TemplateName"), {code, name})) {
        BasicReportTable->edit();
        BasicReportTable->setValue(QStringLiteral("BuildTime"), BasicReportTableBak->value(QStringLiteral("BuildTime")));
        BasicReportTable->setValue(QStringLiteral("TemplateData"), data);
        BasicReportTable->post();
    }
    transaction.commit();
}

void TDataM::fillGlobalLists()
{
    MoneyList.clear();
    MoneyKind->close();
    MoneyKind->open();
    for (MoneyKind->first(); !MoneyKind->eof(); MoneyKind->next()) {
        const QString symbol = MoneyKind->text(QStringLiteral("MoneySymbol"));
        const QString name = MoneyKind->text(QStringLiteral("MoneyName"));
        MoneyList.add(symbol, name);
        MoneyList.add(name, symbol);
    }
    BankList.clear();
    BasicBankTable->close();
    BasicBankTable->open();
    for (BasicBankTable->first(); !BasicBankTable->eof(); BasicBankTable->next())
        BankList.add(BasicBankTable->text(QStringLiteral("Bank")), BasicBankTable->text(QStringLiteral("BankCode")));
    BillTypeList.clear();
    BasicPJTypeTable->close();
    BasicPJTypeTable->open();
    for (BasicPJTypeTable->first(); !BasicPJTypeTable->eof(); BasicPJTypeTable->next())
        BillTypeList.add(BasicPJTypeTable->text(QStringLiteral("BillTypeName")),
                         BasicPJTypeTable->text(QStringLiteral("BillTypeCode")));
    BankAccountList.clear();
}

void TDataM::DataModuleDestroy()
{
    MoneyList.clear();
    BankList.clear();
    BillTypeList.clear();
    BankAccountList.clear();
}

void TDataM::TranslateStrings()
{
    m_language.load(AppPath + languageFileName(Language));
    translateMessages([this](const QString &name) { return m_language.text(QStringLiteral("Strings"), name); });
}

void TDataM::BankBeforePost(DataSet &ds)
{
    requireFields(ds, {"Bank", "Account", "BankCode"});
}

void TDataM::BasicBankTableBeforePost(DataSet &ds)
{
    requireFields(ds, {"BankCode", "Bank"});
}

void TDataM::BasicReportLinkTableBeforePost(DataSet &ds)
{
    requireFields(ds, {"BankCode", "TemplateTypeCode", "TemplateCode"});
}

void TDataM::MoneyKindBeforePost(DataSet &ds)
{
    requireFields(ds, {"MoneyName", "MoneySymbol"});
}

bool TDataM::LoadReportTemplate(const QString &templateCode, QString &reportName, bool &isGrid)
{
    const auto stored = TemplateStore::findByCode(*ConnData, templateCode);
    if (!stored) {
        MsgBox(SCnMBNotExist, MsgError);
        Abort();
    }
    ReportEngine *engine = engineFor(stored->isGrid);
    // Its messages name the fields as the clerk knows them.
    engine->setFieldNamer(fieldCaptioner(stored->typeCode));
    QString error;
    if (!engine->loadFromData(stored->data, stored->name, &error)) {
        // The engine keeps its previous report; printing that instead would be wrong paper.
        MsgBox(error, MsgError);
        Abort();
    }
    engine->setReportName(stored->name);
    reportName = stored->name;
    isGrid = stored->isGrid;
    return true;
}

void TDataM::RMDesigner1SaveReport(const ReportEngine *, QString &, bool saveAs, bool &saved)
{
    if (saveAs) {
        saved = false;
        return;
    }
    TemplateDesign design;
    design.isNew = IsNewTemplate;
    design.saveBackupToo = SaveBackupToo;
    design.isGrid = DesignIsGrid;
    design.noDelete = DesignNoDelete;
    design.display = DesignDisplay;
    design.mulCurrency = DesignMulCurrency;
    design.code = DesignTemplateCode;
    design.typeCode = DesignTemplateTypeCode;
    design.name = DesignTemplateName;
    design.explain = DesignTemplateExplain;
    design.bankCode = DesignBankCode;
    TemplateStore::writeDesign(*ConnData, *BasicReportTable, *BasicReportTableBak, design,
                               engineFor(DesignIsGrid)->saveToData(), CurrentUser, QDateTime::currentDateTime());
    SaveBackupToo = false;
    IsNewTemplate = false;
}
