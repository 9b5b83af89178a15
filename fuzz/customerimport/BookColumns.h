// The customer book's columns as the fuzz targets of the import read them: the book's headers
// and widths, with the code and the name always copied.
#pragma once

#include "data/CustomerSheet.h"

#include <tuple>

inline QList<CustomerColumn> bookColumns()
{
    const QList<std::tuple<const char *, const char16_t *, int>> table = {
        {"CompanyCode", u"企业编码", 20}, {"CompanyType", u"企业类别", 50}, {"CompanyName", u"企业名称", 80},
        {"ShortName", u"企业简称", 50},   {"Bank", u"开户银行", 0},         {"Account", u"帐号", 0},
        {"Address", u"企业地址", 80},     {"Linkman", u"联系人", 12},       {"PhoneNumber", u"联系电话", 20},
        {"Province", u"省", 50},          {"City", u"城市", 50},            {"Postcode", u"邮编", 6}};
    QList<CustomerColumn> columns;
    for (const auto &[field, header, width] : table) {
        CustomerColumn c;
        c.field = QString::fromLatin1(field);
        c.header = QString::fromUtf16(header);
        c.width = width;
        c.always = c.field == u"CompanyCode" || c.field == u"CompanyName";
        columns << c;
    }
    return columns;
}
