#pragma once

#include "widgets/Palette.h"

#include "git/GitDetails.h"

#include <QStringList>
#include <QWidget>

#include <optional>

namespace mossgate {

// The project page's line of git facts, each entry a mark and a text: the status (a dot and its text,
// in the status's colour), the branch, the remote's short name (the full address as tooltip), the age
// of the last commit, and a "duplicate clone" note listing the other clones of the same remote.
class GitLine : public QWidget {
    Q_OBJECT
public:
    explicit GitLine(QWidget* parent = nullptr);

    // Shows these facts; entries are made again only when they differ from the ones shown.
    void showDetails(const vellumtide::GitDetails& details, const QStringList& duplicatePaths);

    // The entries' widgets in order, each with its objectName, text and tooltip.
    QList<QWidget*> entries() const;
    // The text of an entry made by this line.
    static QString entryText(const QWidget* entry);

private:
    QWidget* addEntry(const QString& name, QWidget* mark, const QString& text, Color color, int markSpacing);

    std::optional<std::pair<vellumtide::GitDetails, QStringList>> m_shown;
};

} // namespace mossgate
