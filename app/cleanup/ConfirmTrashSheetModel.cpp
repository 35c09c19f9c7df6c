/*
 * Holds the rows of one review list and tells the view no more than needed about an update. show()
 * compares new rows with the held ones, then either resets the model or touches just the sizes
 * that differ. data() answers from the held rows and formats the size text at each request.
 */
#include "cleanup/ConfirmTrashSheetModel.h"

#include "widgets/MeasuredSize.h"

#include <algorithm>

namespace mossgate {

void ConfirmTrashSheetModel::show(const QList<ConfirmTrashSheetRow>& rows)
{
    if (!sameLines(rows)) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    // sameLines() has compared the lengths too, so one row number is valid in both lists.
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (m_rows[row].size == rows[row].size) continue;
        m_rows[row].size = rows[row].size;
        Q_EMIT dataChanged(index(int(row)), index(int(row)), { SizeTextRole });
    }
}

bool ConfirmTrashSheetModel::sameLines(const QList<ConfirmTrashSheetRow>& rows) const
{
    return std::equal(m_rows.cbegin(), m_rows.cend(), rows.cbegin(), rows.cend(),
        [](const ConfirmTrashSheetRow& a, const ConfirmTrashSheetRow& b) {
            // Size is left out, since show() handles a new size without a reset.
            return a.id == b.id && a.path == b.path && a.icon == b.icon && a.note == b.note;
        });
}

int ConfirmTrashSheetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ConfirmTrashSheetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const ConfirmTrashSheetRow& row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return row.note.isEmpty() ? row.path : row.path + QStringLiteral(" · ") + row.note;
    case PathRole:
        return row.path;
    case NoteRole:
        return row.note;
    case IconRole:
        return row.icon;
    case SizeTextRole:
        return MeasuredSize::text(row.size);
    default:
        return {};
    }
}

} // namespace mossgate
