#pragma once

#include "widgets/CardBackground.h"

#include "archive/SavedDestination.h"

#include <QList>
#include <QUuid>

#include <functional>
#include <utility>

class QLabel;
class QLineEdit;

namespace mossgate {

class DestinationsStore;

// One destination's fields, its remove button and, for SSH, its login test and status. Each edit is
// written to the store at once.
class DestinationCard : public CardBackground {
    Q_OBJECT
public:
    DestinationCard(DestinationsStore& store, const vellumtide::SavedDestination& destination,
        std::function<void()> test, std::function<void()> remove, QWidget* parent);

    // Shows `destination` without rewriting what already reads the same, so typing keeps its cursor.
    void display(const vellumtide::SavedDestination& destination);
    // The login test's one line: "Connected" in the success colour, anything else in the warning
    // colour; empty hides it.
    void showResult(const QString& text);

private:
    using Field = QString vellumtide::SavedDestination::*;

    QLineEdit* field(Field member, const char* name, const QString& placeholder, int width = 0);

    DestinationsStore& m_store;
    QUuid m_id;
    QList<std::pair<QLineEdit*, Field>> m_fields;
    QLabel* m_status = nullptr;
};

} // namespace mossgate
