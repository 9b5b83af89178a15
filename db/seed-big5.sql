-- Seed rows of "pjft.mdb" (Traditional Chinese). Passwords are written here as typed;
-- makedb stores only their salted hashes. Templates are loaded from resources/templates.

INSERT INTO Company (TaxNo, CompanyName, Address, PhoneNumber, Province, City, Postcode, Borough, Town, Road, Number, Other, Other1)
VALUES ('440300123456789', '示例貿易有限公司', '深圳市福田區深南大道1001號', '0755-88886666', '廣東省', '深圳市', '518000', '福田區', '', '深南大道', '1001號', '', '');

INSERT INTO users (UserName, PassWord, Status) VALUES ('admin', 'admin', 3);

INSERT INTO Basic_PJ_Type (BillTypeCode, BillTypeName, InputFrm, QueryFrm, flag) VALUES
  ('001', '支票', 'TBankCheckInputFrm', 'TBankCheckQueryFrm', ''),
  ('002', '進帳單', 'TBankJZDInputFrm', 'TBankJZDQueryFrm', ''),
  ('003', '匯票', 'TBankHPInputFrm', 'TBankHPQueryFrm', ''),
  ('004', '現金存款單', 'TBankXJCKInputFrm', 'TBankXJCKQueryFrm', ''),
  ('005', '國內特快專遞', 'TYZEMSInputFrm', 'TYZEMSQueryFrm', ''),
  ('006', '同城特快專遞', 'TYZTCEMSInputFrm', 'TYZTCEMSQueryFrm', ''),
  ('007', '快遞運單', 'TSFSYEMSInputFrm', 'TSFSYEMSQueryFrm', '');

INSERT INTO MoneyKind (MoneyName, MoneySymbol) VALUES
  ('人民幣', '￥'),
  ('美元', 'US$'),
  ('港幣', 'HK$'),
  ('歐元', '€'),
  ('日元', 'JP¥'),
  ('英鎊', '£');

INSERT INTO Basic_bank (BankCode, Bank) VALUES
  ('001', '中國工商銀行'),
  ('002', '中國農業銀行'),
  ('003', '中國銀行'),
  ('004', '中國建設銀行'),
  ('005', '交通銀行'),
  ('006', '招商銀行'),
  ('007', '中國郵政儲蓄銀行'),
  ('008', '中信銀行'),
  ('009', '中國光大銀行'),
  ('010', '中國民生銀行'),
  ('011', '興業銀行'),
  ('012', '上海浦東發展銀行'),
  ('013', '華夏銀行'),
  ('014', '廣發銀行'),
  ('015', '平安銀行');

INSERT INTO bank (TaxNo, Bank, Account, BankCode, BankNum) VALUES
  ('440300123456789', '中國工商銀行深圳福田支行', '4000021109200123456', '001', '102584002110');
