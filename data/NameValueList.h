// An ordered list of "name=value" lines, looked up by name or by value (the global lists of
// currencies, banks, bill types and the company's accounts).
#pragma once

#include <QStringList>

class NameValueList
{
public:
    void clear() { m_lines.clear(); }
    void add(const QString &name, const QString &value) { m_lines << name + u'=' + value; }
    int count() const { return int(m_lines.size()); }
    const QStringList &lines() const { return m_lines; }

    QString name(int i) const { return m_lines.at(i).section(u'=', 0, 0); }
    QString valueAt(int i) const { return m_lines.at(i).section(u'=', 1); }
    // The value of the first line with this name (exact), or an empty text.
    QString value(const QString &name) const
    {
        for (const QString &line : m_lines)
            if (line.section(u'=', 0, 0) == name)
                return line.section(u'=', 1);
        return {};
    }
    // The name of the first line with this value (exact), or an empty text.
    QString nameOf(const QString &value) const
    {
        for (const QString &line : m_lines)
            if (line.section(u'=', 1) == value)
                return line.section(u'=', 0, 0);
        return {};
    }
    int indexOfName(const QString &name) const
    {
        for (int i = 0; i < m_lines.size(); ++i)
            if (m_lines[i].section(u'=', 0, 0) == name)
                return i;
        return -1;
    }

private:
    QStringList m_lines;
};
