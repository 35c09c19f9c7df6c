#pragma once

#include "widgets/Palette.h"

#include <QWidget>

class QCheckBox;
class QHBoxLayout;
class QVBoxLayout;

namespace mossgate {

class AndroidModel;
class LineLabel;
class TagCapsule;

// The common line of an Android row: checkbox, symbol, title over detail, an optional tag, the size
// and the reveal button. The box follows the model's selection: a click only asks the model to toggle.
class AndroidRow : public QWidget {
    Q_OBJECT
public:
    // Reads the selection and the removal flag again.
    void refresh();

    QCheckBox* checkbox() const { return m_check; }
    QString title() const;
    QString detail() const;
    QString sizeText() const;
    // The tag's text; empty without one.
    QString tag() const;
    // The note's text; empty without one.
    QString note() const;

protected:
    AndroidRow(AndroidModel& model, QString id, const QString& symbol, const QString& path,
        Qt::TextElideMode titleElide, Qt::TextElideMode detailElide, QWidget* parent);

    void setTexts(const QString& title, const QString& detail);
    void setTag(const QString& text, Color tint);
    // `note` follows the figure: "3.6 MB on disk".
    void setSize(qint64 bytes, const QString& note = {});
    void setSelectable(bool selectable, const QString& help = {});
    // A sentence under the detail, shown whole, with `action` (a button) beside it when given.
    void setNote(const QString& text, QWidget* action = nullptr);

private:
    AndroidModel& m_model;
    QString m_id;
    bool m_selectable = false;
    QCheckBox* m_check;
    LineLabel* m_title;
    LineLabel* m_detail;
    TagCapsule* m_tag = nullptr;
    LineLabel* m_size;
    QHBoxLayout* m_line;
    QVBoxLayout* m_texts;
};

} // namespace mossgate
