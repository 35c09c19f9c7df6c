#pragma once

#include "scan/FreedSpace.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QHBoxLayout;
class QVBoxLayout;

namespace mossgate {

class LineLabel;

// The line of one thing the user can tick for the Trash: a checkbox without a label, a symbol, the
// name over a shortened path (cut in the middle), room for a mark of the subclass, and the size
// ("…" until measured) right-aligned in a column that lines up from row to row.
class CheckableRow : public QWidget {
    Q_OBJECT
public:
    bool isTicked() const;
    QString sizeText() const;
    QString pathText() const;
    // The line that says how much less than its size the thing frees; empty when it frees all of it.
    QString freedText() const;
    // That line: "Frees 4.6 MB: 12 files are linked twice inside it and counted once", "Frees 2 KB: 3 files
    // stay linked from elsewhere", or both reasons.
    static QString freedSentence(const vellumtide::FreedSpace::Alone& freed);

protected:
    // `toggled` runs when the user clicks the checkbox; the subclass then shows the resulting tick.
    CheckableRow(const QString& symbol, const QString& name, const QString& path, QWidget* parent);

    void setTicked(bool ticked);
    // The line under the name, when what it says of the thing changed.
    void setPathText(const QString& path);
    // A row that can't be ticked shows its checkbox greyed out.
    void setTickable(bool tickable);
    void setSize(std::optional<qint64> bytes);
    // The size on disk, with a line under the path while moving the thing frees less than that: files linked
    // twice inside it go back to the disk once, files with links outside it stay.
    void setSize(std::optional<qint64> bytes, std::optional<vellumtide::FreedSpace::Alone> freed);
    // For a thing that is never measured: the size column stays empty.
    void clearSize();
    // A line under the path, in the secondary colour, cut at its end (the whole of it in its tooltip).
    void addNote(const QString& note);
    // Puts `mark` between the texts and the size.
    void addMark(QWidget* mark);
    // The column of the name and the path, for a tooltip over both.
    QWidget* textColumn() const { return m_texts; }
    virtual void toggled() = 0;

private:
    QCheckBox* m_check;
    QWidget* m_texts;
    LineLabel* m_path;
    LineLabel* m_size;
    LineLabel* m_freed = nullptr; // made the first time the thing frees less than its size
    QHBoxLayout* m_row;
};

} // namespace mossgate
