#pragma once
// A list of strings with Name=Value lines and comma text, as job files and settings store them.
#include <QString>
#include <QStringList>
#include <initializer_list>

namespace plat {

// Name=Value lines and comma text. An item is quoted with " when it holds a character
// <= space, " or "," (inner quotes doubled); reading drops one comma after an item.
class StringList {
public:
    StringList() = default;
    StringList(std::initializer_list<QString> items) : m_items(items) {}

    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    // 0-based; an index outside the list throws std::out_of_range ("Index de liste hors limites").
    const QString& operator[](int i) const { return at(i); }
    QString& operator[](int i);
    const QString& at(int i) const;
    void add(const QString& s) { m_items.append(s); }
    void insert(int i, const QString& s);      // throws std::out_of_range
    void remove(int i);                        // throws std::out_of_range
    void move(int from, int to);
    void clear() { m_items.clear(); }
    int indexOf(const QString& s) const;       // case-insensitive

    // Name=Value
    QString name(int i) const;
    QString valueFromIndex(int i) const;
    QString value(const QString& name) const;  // "" when absent
    void setValue(const QString& name, const QString& value);   // empty value removes the line
    int indexOfName(const QString& name) const;

    QString commaText() const;
    void setCommaText(const QString& text);
    // Lines joined with CR LF, each line ended.
    QString text() const;
    void setText(const QString& text);         // splits at CR LF, LF or CR

    const QStringList& items() const { return m_items; }
    QStringList& items() { return m_items; }
    bool operator==(const StringList& o) const { return m_items == o.m_items; }

private:
    QStringList m_items;
};

} // namespace plat
