-- The schema of the shipped databases "pj.mdb" and "pjft.mdb".
-- Column types as the data-set layer reads them: VARCHAR(n) text of at most n characters,
-- LONGTEXT memo, BOOLEAN 0/1, SMALLINT 16-bit, INT 32-bit, CURRENCY integer ten-thousandths,
-- DATETIME ISO text "yyyy-MM-dd HH:mm:ss", BLOB binary; the text after "--" is the caption.
-- makedb adds a width guard per text column, so no statement can store a longer value.

CREATE TABLE Company (
  TaxNo VARCHAR(20),                             -- 企业税号
  CompanyName VARCHAR(100),                      -- 企业名称
  Address VARCHAR(100),                          -- 企业地址
  PhoneNumber VARCHAR(20),                       -- 企业电话
  Bank VARCHAR(50),                              -- 默认开户银行
  Account VARCHAR(30),                           -- 默认银行帐号
  Province VARCHAR(20),                          -- 省份
  City VARCHAR(20),                              -- 城市
  Postcode VARCHAR(6),                           -- 邮编
  Borough VARCHAR(20),                           -- 区
  Town VARCHAR(20),                              -- 镇
  Road VARCHAR(20),                              -- 路
  Number VARCHAR(20),                            -- 号
  Other VARCHAR(20),                             -- 其它
  Other1 VARCHAR(50)                             -- 其它1
);

CREATE TABLE users (
  UserName VARCHAR(50),                          -- 用户名
  PassWord VARCHAR(128),                         -- 密码
  Status SMALLINT                                -- 身份
);

CREATE TABLE bank (
  TaxNo VARCHAR(50),                             -- 企业税号
  Bank VARCHAR(50),                              -- 开户行
  Account VARCHAR(30),                           -- 帐号
  BankCode VARCHAR(3),
  BankNum VARCHAR(50)
);

CREATE TABLE Basic_bank (
  BankCode VARCHAR(3),                           -- 银行代码
  Bank VARCHAR(20)                               -- 银行名称
);

CREATE TABLE MoneyKind (
  MoneyName VARCHAR(50),                         -- 货币名称
  MoneySymbol VARCHAR(50)                        -- 货币符号
);

CREATE TABLE Customer (
  CompanyCode VARCHAR(20),                       -- 企业编码
  CompanyType VARCHAR(50),                       -- 企业类别
  CompanyName VARCHAR(80),                       -- 企业名称
  ShortName VARCHAR(50),                         -- 企业简称
  Address VARCHAR(80),                           -- 企业地址
  Bank LONGTEXT,                                 -- 开户银行
  Account LONGTEXT,                              -- 帐号
  Linkman VARCHAR(12),                           -- 联系人
  PhoneNumber VARCHAR(20),                       -- 联系电话
  Province VARCHAR(50),                          -- 省
  City VARCHAR(50),                              -- 城市
  Postcode VARCHAR(6),                           -- 邮编
  Borough VARCHAR(20),                           -- 区
  Town VARCHAR(20),                              -- 镇
  Road VARCHAR(20),                              -- 路
  Number VARCHAR(20),                            -- 号
  Other VARCHAR(50),                             -- 其它
  Other1 VARCHAR(50)                             -- 其它1
);

CREATE TABLE Basic_PJ_Type (
  BillTypeCode VARCHAR(20),                      -- 票据种类代码
  BillTypeName VARCHAR(50),                      -- 票据种类名称
  InputFrm VARCHAR(20),
  QueryFrm VARCHAR(20),
  flag VARCHAR(50)
);

CREATE TABLE Basic_Report (
  TemplateCode VARCHAR(10),                      -- 模版编号
  TemplateTypeCode VARCHAR(7),                   -- 模版种类编号
  TemplateName VARCHAR(30),                      -- 模版名称
  MajorVer VARCHAR(8),                           -- 模版主版本
  MinorVer VARCHAR(8),                           -- 版本次版本
  TemplateExplain VARCHAR(200),                  -- 模版说明
  IsGrid BOOLEAN,                                -- 表格设计器
  TemplateData BLOB,                             -- 模版数据
  BuildTime DATETIME,                            -- 创建时间
  EditTime DATETIME,                             -- 修订时间
  EditMan VARCHAR(20),                           -- 修订人员
  NoDelete BOOLEAN,                              -- 不能删除
  TemplateID INTEGER PRIMARY KEY AUTOINCREMENT,
  Display BOOLEAN,
  BankCode VARCHAR(3),
  MulCurrency BOOLEAN
);

CREATE TABLE Basic_Report_Bak (
  TemplateCode VARCHAR(10),                      -- 模版编号
  TemplateTypeCode VARCHAR(7),                   -- 模版种类编号
  TemplateName VARCHAR(30),                      -- 模版名称
  MajorVer VARCHAR(8),                           -- 模版主版本
  MinorVer VARCHAR(8),                           -- 版本次版本
  TemplateExplain VARCHAR(200),                  -- 模版说明
  IsGrid BOOLEAN,                                -- 表格设计器
  TemplateData BLOB,                             -- 模版数据
  BuildTime DATETIME,                            -- 创建时间
  EditTime DATETIME,                             -- 修订时间
  EditMan VARCHAR(20),                           -- 修订人员
  NoDelete BOOLEAN,                              -- 不能删除
  Display BOOLEAN,
  BankCode VARCHAR(3),
  MulCurrency BOOLEAN
);

CREATE TABLE Basic_Report_Link (
  BankCode VARCHAR(50),                          -- 银行代码
  TemplateTypeCode VARCHAR(50),                  -- 模版种类编号
  TemplateCode VARCHAR(50)                       -- 模版编号
);

CREATE TABLE bank_check (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,          -- 序号
  TaxNo VARCHAR(20),                             -- 企业税号
  Payee VARCHAR(60),                             -- 收款人
  PayeeShortName VARCHAR(20),                    -- 收款人简称
  PayerBank VARCHAR(40),                         -- 付款人开户行
  PayerAccount VARCHAR(30),                      -- 付款人帐号
  MoneyT CURRENCY,                               -- 金额
  Use VARCHAR(20),                               -- 用途
  Notes VARCHAR(50),                             -- 附加信息
  MakeDate DATETIME,                             -- 出票日期
  CurrencyStyle VARCHAR(20),                     -- 货币符号
  DatePrint BOOLEAN,                             -- 日期打印
  CounterfoilPrint BOOLEAN,                      -- 存根打印
  PayerBankPrintWay SMALLINT,                    -- 付款行打印方式
  CheckSKR BOOLEAN,                              -- 打印收款人
  TemplateCode VARCHAR(10)
);

CREATE TABLE bank_jzd (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,          -- 序号
  TaxNo VARCHAR(50),                             -- 企业税号
  RemitterName VARCHAR(60),                      -- 出票人名称
  RemitterBank VARCHAR(40),                      -- 出票人开户行
  RemitterAccount VARCHAR(30),                   -- 出票人帐号
  PayeeName VARCHAR(60),                         -- 收款人名称
  PayeeBank VARCHAR(40),                         -- 收款人开户行
  PayeeAccount VARCHAR(50),                      -- 收款人帐号
  MoneyT CURRENCY,                               -- 金额
  MakeDate DATETIME,                             -- 出票日期
  Notes VARCHAR(200),                            -- 备注
  BillType VARCHAR(50),                          -- 票据种类
  BillCount SMALLINT,                            -- 票据张数
  BillNumber VARCHAR(50),                        -- 票据号码
  CounterfoilPrint BOOLEAN,                      -- 打印存根
  MakeWay SMALLINT,                              -- 出入票
  CurrencyStyle VARCHAR(10),
  TemplateCode VARCHAR(10)
);

CREATE TABLE bank_hp (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,          -- 序号
  TaxNo VARCHAR(50),                             -- 企业税号
  Remitter VARCHAR(50),                          -- 汇款人
  RemitterAccount VARCHAR(20),                   -- 汇款人帐号
  RemitterBank VARCHAR(50),                      -- 汇出行
  RemitterProvince VARCHAR(20),                  -- 汇出省
  RemitterCity VARCHAR(20),                      -- 汇出城市
  Payee VARCHAR(50),                             -- 收款人
  PayeeAccount VARCHAR(20),                      -- 收款人帐号
  PayeeBank VARCHAR(50),                         -- 汇入行
  PayeeProvince VARCHAR(20),                     -- 汇入省
  PayeeCity VARCHAR(20),                         -- 汇入城市
  MoneyT CURRENCY,                               -- 金额
  MakeDate DATETIME,                             -- 日期
  Use VARCHAR(20),
  Notes VARCHAR(50),                             -- 备注
  Urgent BOOLEAN,                                -- 加急
  CurrencyStyle VARCHAR(10),                     -- 货币符号
  MoneyType VARCHAR(50),                         -- 货币种类
  YWType VARCHAR(50),                            -- 业务类型
  PrintBank BOOLEAN,                             -- 打印银行
  TemplateCode VARCHAR(10)
);

CREATE TABLE bank_xjck (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,          -- 序号
  TaxNo VARCHAR(50),                             -- 企业税号
  Depositor VARCHAR(50),                         -- 存款人
  DepositorAccount VARCHAR(20),                  -- 存款人帐号
  DepositorBank VARCHAR(50),                     -- 存款人开户行
  FundSource VARCHAR(20),                        -- 款项来源
  SavingMan VARCHAR(20),                         -- 交款人
  MoneyT CURRENCY,                               -- 金额
  MakeDate DATETIME,                             -- 日期
  CurrencyKind VARCHAR(20),                      -- 币种
  CurrencyStyle VARCHAR(10),                     -- 货币符号
  TemplateCode VARCHAR(10)
);

CREATE TABLE EMS_YZGN (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,          -- 序号
  TaxNo VARCHAR(50),                             -- 企业税号
  MakeDate DATETIME,                             -- 日期
  SenderUnit VARCHAR(50),                        -- 寄件人单位
  SenderAddress VARCHAR(50),                     -- 寄件人地址
  Sender VARCHAR(50),                            -- 寄件人姓名
  SenderPhone VARCHAR(50),                       -- 寄件人电话
  SenderPostcode VARCHAR(6),                     -- 寄件人邮编
  RecipientsUnit VARCHAR(50),                    -- 收件人单位
  RecipientsAddress VARCHAR(50),                 -- 收件人地址
  Recipients VARCHAR(50),                        -- 收件人姓名
  RecipientsPhone VARCHAR(50),                   -- 收件人电话
  RecipientsPostcode VARCHAR(6),                 -- 收件人邮编
  RecipientsCity VARCHAR(20),                    -- 收件人城市
  GoodsType INT,                                 -- 邮寄品类别
  GoodsName VARCHAR(20),                         -- 内件品名
  amount VARCHAR(50),                            -- 数量
  SafePrice BOOLEAN,                             -- 保价
  SafePriceMoney CURRENCY,                       -- 保价金额
  TemplateCode VARCHAR(10)
);

CREATE TABLE EMS_YZTC (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,          -- 序号
  TaxNo VARCHAR(50),                             -- 企业税号
  MakeDate DATETIME,                             -- 日期
  SenderUnit VARCHAR(50),                        -- 寄件人单位
  SenderBorough VARCHAR(20),                     -- 寄件人地址区
  SenderTown VARCHAR(20),                        -- 寄件人地址镇
  SenderRoad VARCHAR(20),                        -- 寄件人地址路
  SenderNumber VARCHAR(10),                      -- 寄件人地址号
  SenderOther VARCHAR(30),                       -- 寄件人地址其它
  Sender VARCHAR(50),                            -- 寄件人姓名
  SenderPhone VARCHAR(50),                       -- 寄件人电话
  SenderPostcode VARCHAR(6),                     -- 寄件人邮编
  RecipientsUnit VARCHAR(50),                    -- 收件人单位
  RecipientsBorough VARCHAR(20),                 -- 收件人地址区
  RecipientsTown VARCHAR(20),                    -- 收件人地址镇
  RecipientsRoad VARCHAR(20),                    -- 收件人地址路
  RecipientsNumber VARCHAR(10),                  -- 收件人地址号
  RecipientsOther VARCHAR(30),                   -- 收件人地址其它
  Recipients VARCHAR(50),                        -- 收件人姓名
  RecipientsPhone VARCHAR(50),                   -- 收件人电话
  RecipientsPostcode VARCHAR(6),                 -- 收件人邮编
  DaoFuPostage BOOLEAN,                          -- 到付邮资
  DaiShouReceipt BOOLEAN,                        -- 代收回执
  ReturnDetail BOOLEAN,                          -- 返回详情
  NoteMessage BOOLEAN,                           -- 短信通知
  SelfhoodService BOOLEAN,                       -- 个性化服务
  YPDJ BOOLEAN,                                  -- 一票多件
  YPDJCount SMALLINT,                            -- 一票多件数
  DaiShou BOOLEAN,                               -- 代收货款
  DaiShouMoney CURRENCY,                         -- 代收货款金额
  SafePrice BOOLEAN,                             -- 保价
  SafePriceMoney CURRENCY,                       -- 保价金额
  TemplateCode VARCHAR(10)
);

CREATE TABLE EMS_SFSY (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,          -- 序号
  TaxNo VARCHAR(50),                             -- 企业税号
  MakeDate DATETIME,                             -- 日期
  SenderUnit VARCHAR(50),                        -- 寄件人单位
  SenderProvince VARCHAR(20),                    -- 寄件人地址省
  SenderCity VARCHAR(20),                        -- 寄件人地址市
  SenderBorough VARCHAR(20),                     -- 寄件人地址区
  SenderTown VARCHAR(10),                        -- 寄件人地址镇
  SenderOther VARCHAR(30),                       -- 寄件人地址其它
  Sender VARCHAR(50),                            -- 寄件人姓名
  SenderPhone VARCHAR(50),                       -- 寄件人电话
  SenderPostcode VARCHAR(6),                     -- 寄件人邮编
  RecipientsUnit VARCHAR(50),                    -- 收件人单位
  RecipientsProvince VARCHAR(20),                -- 收件人地址省
  RecipientsCity VARCHAR(20),                    -- 收件人地址市
  RecipientsBorough VARCHAR(20),                 -- 收件人地址区
  RecipientsTown VARCHAR(10),                    -- 收件人地址镇
  RecipientsOther VARCHAR(30),                   -- 收件人地址其它
  Recipients VARCHAR(50),                        -- 收件人姓名
  RecipientsPhone VARCHAR(50),                   -- 收件人电话
  RecipientsPostcode VARCHAR(6),                 -- 收件人邮编
  PaymentWay INT,                                -- 付款方式
  ThirdPartyAddress VARCHAR(50),                 -- 第三方地址
  NoteService BOOLEAN,                           -- 短信服务
  MobileNumber VARCHAR(11),                      -- 手机号码
  TemplateCode VARCHAR(10)
);

CREATE VIEW report_view AS
SELECT r.TemplateID, t.BillTypeCode, t.BillTypeName, r.TemplateCode, r.TemplateName,
       t.InputFrm, t.QueryFrm, t.flag AS Flag, r.BankCode, r.MulCurrency
FROM Basic_Report r JOIN Basic_PJ_Type t ON r.TemplateTypeCode = t.BillTypeCode
ORDER BY t.BillTypeCode, r.TemplateCode;

CREATE INDEX Customer_CompanyCode ON Customer (CompanyCode);
CREATE INDEX Customer_CompanyName ON Customer (CompanyName);
CREATE INDEX bank_TaxNo ON bank (TaxNo);
CREATE INDEX Basic_Report_TemplateCode ON Basic_Report (TemplateCode);
CREATE INDEX bank_check_scope ON bank_check (TaxNo, TemplateCode, MakeDate);
CREATE INDEX bank_jzd_scope ON bank_jzd (TaxNo, TemplateCode, MakeDate);
CREATE INDEX bank_hp_scope ON bank_hp (TaxNo, TemplateCode, MakeDate);
CREATE INDEX bank_xjck_scope ON bank_xjck (TaxNo, TemplateCode, MakeDate);
CREATE INDEX EMS_YZGN_scope ON EMS_YZGN (TaxNo, TemplateCode, MakeDate);
CREATE INDEX EMS_YZTC_scope ON EMS_YZTC (TaxNo, TemplateCode, MakeDate);
CREATE INDEX EMS_SFSY_scope ON EMS_SFSY (TaxNo, TemplateCode, MakeDate);
-- The query windows' sort by amount and their footer sum: the company's rows in amount order,
-- each entry holding the amount and the key, so neither reads a row of the table.
CREATE INDEX bank_check_amount ON bank_check (TaxNo, TemplateCode, MoneyT);
CREATE INDEX bank_jzd_amount ON bank_jzd (TaxNo, TemplateCode, MoneyT);
CREATE INDEX bank_hp_amount ON bank_hp (TaxNo, TemplateCode, MoneyT);
CREATE INDEX bank_xjck_amount ON bank_xjck (TaxNo, TemplateCode, MoneyT);
