#pragma once

#include "widgets/Palette.h"

#include "android/AndroidAVD.h"
#include "android/AndroidComponent.h"

#include <QToolButton>
#include <QWidget>

#include <optional>

class QCheckBox;
class QHBoxLayout;

namespace mossgate {

class AndroidModel;
class LineLabel;
class TagCapsule;

// A readable label for a system image folder, from the three folders after its last "system-images"
// component: "Android 34 · Google APIs (arm64-v8a)". None when fewer than three follow.
std::optional<QString> systemImageLabel(const QString& path);

// The folder button that shows an item in the file manager; never disabled.
class RevealButton : public QToolButton {
    Q_OBJECT
public:
    RevealButton(const AndroidModel& model, const QString& path, QWidget* parent = nullptr);
};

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

protected:
    AndroidRow(AndroidModel& model, QString id, const QString& symbol, const QString& path,
        Qt::TextElideMode titleElide, Qt::TextElideMode detailElide, QWidget* parent);

    void setTexts(const QString& title, const QString& detail);
    void setTag(const QString& text, Color tint);
    void setSize(qint64 bytes);
    void setSelectable(bool selectable, const QString& help = {});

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
};

// One emulator in the Emulators card.
class AVDRow final : public AndroidRow {
    Q_OBJECT
public:
    AVDRow(AndroidModel& model, const vellumtide::AndroidAVD& avd, QWidget* parent = nullptr);

    // Device, system image and last use, joined with " · ".
    static QString subtitle(const vellumtide::AndroidAVD& avd);
};

// One SDK package in the card of its kind.
class ComponentRow final : public AndroidRow {
    Q_OBJECT
public:
    ComponentRow(
        AndroidModel& model, const vellumtide::AndroidComponent& component, QWidget* parent = nullptr);

    // A system image's label when its folder gives one, an NDK's display name with its version, else
    // the display name.
    static QString title(const vellumtide::AndroidComponent& component);
};

} // namespace mossgate
