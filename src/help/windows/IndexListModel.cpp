/*
 * Filters and orders the keyword index. addLink() fills the multimap from keyword to link, and
 * each applyFilter() call rebuilds the shown string list from its distinct keys, then sorts that
 * list with compareIgnoringAccents. The row to select is picked while the matches are still in the
 * multimap's key order, and is found again by keyword after the sort. refresh() is the same filter
 * with an empty pattern, so it lists every keyword.
 */
#include "IndexListModel.h"

#include "AccentFolding.h"

#include <QRegExp>

#include <algorithm>

namespace assistantLib {

bool compareIgnoringAccents(const QString &a, const QString &b)
{
    const QString left = stripAccents(a);
    const QString right = stripAccents(b);
    const int common = qMin(left.length(), right.length());
    // Compares character by character after stripping accents. When one keyword is a prefix of the
    // other, the shorter comes first, so "ab" sorts before "abaco".
    for (int i = 0; i < common; ++i) {
        const QChar l = left.at(i).toLower();
        const QChar r = right.at(i).toLower();
        if (l != r)
            return l < r;
    }
    return left.length() < right.length();
}

IndexListModel::~IndexListModel() = default;

QModelIndex IndexListModel::applyFilter(const QString &pattern, const QString &typed)
{
    const QString strippedPattern = stripAccents(pattern);
    const QString strippedTyped = stripAccents(typed);
    // Qt 4's regular-expression syntax, as the index has always been filtered with.
    const QRegExp expression(strippedPattern, Qt::CaseInsensitive);
    const bool expressionUsable = expression.isValid();
    // An empty pattern starts with row 0 as the perfect row, so the prefix search below never
    // runs. Only a keyword that is itself empty could replace that row.
    int perfect = strippedPattern.isEmpty() ? 0 : -1;
    int good = -1;
    QStringList listed;

    const QList<QString> keywords = linksByKeyword.uniqueKeys();
    for (const QString &keyword : keywords) {
        const QString stripped = stripAccents(keyword);
        // An invalid expression, such as an unbalanced "(", leaves plain containment as the only
        // test.
        const bool matches = (expressionUsable && expression.indexIn(stripped) >= 0)
                             || stripped.contains(strippedPattern, Qt::CaseInsensitive);
        if (!matches)
            continue;
        listed.append(keyword);
        const int row = listed.count() - 1;
        // For example, with typed "ab" and matches in key order "Abc", "ab", "abaco": good becomes
        // 0 and perfect becomes 1. Once perfect is set, only equality with the pattern can move
        // it.
        if (perfect == -1) {
            if (stripped.startsWith(strippedTyped, Qt::CaseInsensitive)) {
                if (good == -1)
                    good = row;
                if (stripped.length() == strippedTyped.length())
                    perfect = row;
            }
        } else if (stripped == strippedPattern) {
            perfect = row;
        }
    }

    int best = perfect != -1 ? perfect : good;
    if (best < 0)
        best = 0;
    const QString bestKeyword = best < listed.count() ? listed.at(best) : QString();

    // Stable, so keywords that differ only in accents or case keep their stored order.
    std::stable_sort(listed.begin(), listed.end(), compareIgnoringAccents);
    setStringList(listed);

    // In the example, "ab" sorts to row 0. With no matches, row 0 of the empty list gives an
    // invalid index.
    const int row = listed.indexOf(bestKeyword);
    if (row >= 0)
        best = row;
    return index(best, 0);
}

void IndexListModel::refresh()
{
    applyFilter(QString(), QString());
}

QString IndexListModel::keywordAt(int row) const
{
    return stringList().value(row);
}

QStringList IndexListModel::linksAt(int row) const
{
    return linksByKeyword.values(keywordAt(row));
}

void IndexListModel::addLink(const QString &keyword, const QString &link)
{
    linksByKeyword.insert(keyword, link);
}

Qt::ItemFlags IndexListModel::flags(const QModelIndex &index) const
{
    // Editing is removed so that a view cannot change a keyword, which would break its lookup in
    // linksByKeyword.
    return QStringListModel::flags(index) & ~Qt::ItemIsEditable;
}

} // namespace assistantLib
