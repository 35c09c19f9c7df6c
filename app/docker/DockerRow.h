#pragma once

#include "widgets/Palette.h"

#include "docker/DockerCheckbox.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace mossgate {

class DockerModel;
class LineLabel;

// The common line of a Docker row: checkbox, a leading mark, title over detail, tags, and the size
// column. A row shows one item of one snapshot; refresh() reads the model's selection and busy state.
class DockerRow : public QWidget {
    Q_OBJECT
public:
    virtual void refresh() = 0;

    DockerCheckbox* checkbox() const { return m_check; }
    QString title() const;
    QString detail() const;
    QString sizeText() const;
    // The texts of the row's tags, in order.
    QStringList tags() const;

protected:
    DockerRow(DockerModel& model, std::function<void()> toggle, QWidget* mark, Qt::TextElideMode titleElide,
        QWidget* parent);

    void setTexts(const QString& title, const QString& detail, const QFont& titleFont);
    void addTag(const QString& text, Color tint, const QString& help = {});
    void setSize(qint64 bytes, const QString& help = {});
    void addTrailing(QWidget* widget);
    void showSelection(bool selected, bool selectable, const QString& help);

    // The width of a row's leading mark, so that titles line up whatever the mark.
    static constexpr int markFrame = 18;
    // "no containers", "used by 1 container", "used by 3 containers".
    static QString usedBy(qint64 count);

    DockerModel& m_model;

private:
    DockerCheckbox* m_check;
    LineLabel* m_title;
    LineLabel* m_detail;
    LineLabel* m_size;
    QHBoxLayout* m_line;
    QHBoxLayout* m_tags;
};

} // namespace mossgate
