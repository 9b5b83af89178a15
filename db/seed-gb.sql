-- Seed rows of "pj.mdb" (Simplified Chinese). Passwords are written here as typed;
-- makedb stores only their salted hashes. Templates are loaded from resources/templates.

INSERT INTO Company (TaxNo, CompanyName, Address, PhoneNumber, Province, City, Postcode, Borough, Town, Road, Number, Other, Other1)
VALUES ('440300123456789', '示例贸易有限公司', '深圳市福田区深南大道1001号', '0755-88886666', '广东省', '深圳市', '518000', '福田区', '', '深南大道', '1001号', '', '');

INSERT INTO users (UserName, PassWord, Status) VALUES ('admin', 'admin', 3);

INSERT INTO Basic_PJ_Type (BillTypeCode, BillTypeName, InputFrm, QueryFrm, flag) VALUES
  ('001', '支票', 'TBankCheckInputFrm', 'TBankCheckQueryFrm', ''),
  ('002', '进帐单', 'TBankJZDInputFrm', 'TBankJZDQueryFrm', ''),
  ('003', '汇票', 'TBankHPInputFrm', 'TBankHPQueryFrm', ''),
  ('004', '现金存款单', 'TBankXJCKInputFrm', 'TBankXJCKQueryFrm', ''),
  ('005', '国内特快专递', 'TYZEMSInputFrm', 'TYZEMSQueryFrm', ''),
  ('006', '同城特快专递', 'TYZTCEMSInputFrm', 'TYZTCEMSQueryFrm', ''),
  ('007', '快递运单', 'TSFSYEMSInputFrm', 'TSFSYEMSQueryFrm', '');

INSERT INTO MoneyKind (MoneyName, MoneySymbol) VALUES
  ('人民币', '￥'),
  ('美元', 'US$'),
  ('港币', 'HK$'),
  ('欧元', '€'),
  ('日元', 'JP¥'),
  ('英镑', '£');

INSERT INTO Basic_bank (BankCode, Bank) VALUES
  ('001', '中国工商银行'),
  ('002', '中国农业银行'),
  ('003', '中国银行'),
  ('004', '中国建设银行'),
  ('005', '交通银行'),
  ('006', '招商银行'),
  ('007', '中国邮政储蓄银行'),
  ('008', '中信银行'),
  ('009', '中国光大银行'),
  ('010', '中国民生银行'),
  ('011', '兴业银行'),
  ('012', '上海浦东发展银行'),
  ('013', '华夏银行'),
  ('014', '广发银行'),
  ('015', '平安银行');

INSERT INTO bank (TaxNo, Bank, Account, BankCode, BankNum) VALUES
  ('440300123456789', '中国工商银行深圳福田支行', '4000021109200123456', '001', '102584002110');
