#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <optional>

namespace mossgate {

// One line of the review sheet's lists.
struct ConfirmTrashSheetRow {
    QString id; // an item's UUID as text, or a cache's id (its path relative to the home folder)
    QString icon; // platform symbol name
    QString path;
    std::optional<qint64> size; // absent while not measured
    // What a rebuild, a download or a clone gives back; otherwise shown apart, with its note.
    bool givenBack = true;
    QString note = {}; // why it may hold the user's own files, or what it holds

    bool operator==(const ConfirmTrashSheetRow&) const = default;
};

// The lines of the review sheet as a list model: the path is the display text (followed by the note), the
// symbol, the size text, the path and the note alone have roles of their own. Showing the same lines again with new sizes changes only
// those rows, so the list keeps its scroll position while measurements arrive.
class ConfirmTrashSheetModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IconRole = Qt::UserRole + 1, // QString, a platform symbol name
        SizeTextRole, // QString, "…" while unmeasured
        PathRole, // QString
        NoteRole, // QString, empty for none
    };

    using QAbstractListModel::QAbstractListModel;

    void show(const QList<ConfirmTrashSheetRow>& rows);
    const QList<ConfirmTrashSheetRow>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    bool sameLines(const QList<ConfirmTrashSheetRow>& rows) const;

    QList<ConfirmTrashSheetRow> m_rows;
};

} // namespace mossgate
