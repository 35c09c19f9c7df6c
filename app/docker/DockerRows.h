#pragma once

#include "widgets/Palette.h"

#include "docker/DockerContainer.h"
#include "docker/DockerImage.h"
#include "docker/DockerVolume.h"

#include <QCheckBox>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QPushButton;

namespace mossgate {

class BusyIndicator;
class DockerModel;
class LineLabel;

// The selection checkbox of a Docker row: only the box, ticked as the model says. A click asks the
// model to toggle once and the tick then follows the model, not the click.
class DockerCheckbox : public QCheckBox {
    Q_OBJECT
public:
    DockerCheckbox(std::function<void()> toggle, QWidget* parent = nullptr);
};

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

    DockerModel& m_model;

private:
    DockerCheckbox* m_check;
    LineLabel* m_title;
    LineLabel* m_detail;
    LineLabel* m_size;
    QHBoxLayout* m_line;
    QHBoxLayout* m_tags;
};

class ImageRow final : public DockerRow {
    Q_OBJECT
public:
    ImageRow(DockerModel& model, vellumtide::DockerImage image, QWidget* parent = nullptr);
    void refresh() override;

private:
    vellumtide::DockerImage m_image;
};

class ContainerRow final : public DockerRow {
    Q_OBJECT
public:
    ContainerRow(DockerModel& model, vellumtide::DockerContainer container, QWidget* parent = nullptr);
    void refresh() override;
    QPushButton* startStopButton() const { return m_button; }

private:
    vellumtide::DockerContainer m_container;
    QPushButton* m_button;
    BusyIndicator* m_spinner;
};

class VolumeRow final : public DockerRow {
    Q_OBJECT
public:
    VolumeRow(DockerModel& model, vellumtide::DockerVolume volume, QWidget* parent = nullptr);
    void refresh() override;

private:
    vellumtide::DockerVolume m_volume;
};

} // namespace mossgate
