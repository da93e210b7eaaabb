#pragma once
// The model of the keyword list: every keyword of the documentation with its links, of which
// the list shows the ones matching what the user typed.
//
// GUI thread only. The multimap is filled once, when the index tab first loads; after that
// each keystroke rebuilds the shown list from it (one pass over the keywords, one sort of the
// matches).

#include <QMultiMap>
#include <QStringList>
#include <QStringListModel>

namespace assistantLib {

// True when keyword a comes before keyword b in the shown list: accents stripped, then each
// character lowered, so Ábaco sits beside abaco and before Bola.
bool compareIgnoringAccents(const QString &a, const QString &b);

class IndexListModel : public QStringListModel
{
public:
    explicit IndexListModel(QObject *parent = nullptr) : QStringListModel(parent) {}
    ~IndexListModel() override;

    // Shows the keywords that pattern matches (a regular expression, or failing that a plain
    // part of the keyword, accents and case ignored) and returns the row to select: the keyword
    // equal to what was typed, else the first one starting with it, else row 0.
    QModelIndex applyFilter(const QString &pattern, const QString &typed);
    void refresh();

    QString keywordAt(int row) const;
    // Every link of the keyword in that row, the most recently added first.
    QStringList linksAt(int row) const;
    void addLink(const QString &keyword, const QString &link);

    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QMultiMap<QString, QString> linksByKeyword;
};

} // namespace assistantLib
