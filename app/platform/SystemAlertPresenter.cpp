/*
 * Builds a Qt message box from an Alert, runs it until it closes and translates the result back.
 * The box's buttons are kept in the order of Alert::buttons, so one index serves the Escape
 * choice, the default and the answer.
 */
#include "platform/SystemAlertPresenter.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

namespace mossgate {

AlertResponse SystemAlertPresenter::run(const Alert& alert)
{
    QMessageBox box;
    box.setObjectName(QStringLiteral("alert"));
    box.setWindowModality(Qt::ApplicationModal);
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    QList<QPushButton*> buttons;
    for (const QString& title : alert.buttons)
        buttons.append(
            box.addButton(title, buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    if (buttons.isEmpty()) {
        box.setStandardButtons(QMessageBox::Ok);
    } else {
        const qsizetype cancel = alert.buttons.indexOf(QStringLiteral("Cancel"));
        // For { "Keep", "Delete" } with 1 destructive, the last button would be Escape, so it
        // moves to 0. An unset destructiveButton equals no index and changes nothing.
        qsizetype escapeIndex = cancel >= 0 ? cancel : buttons.size() - 1;
        // Escape backs out: it never lets something go, even where the destructive button comes last.
        if (escapeIndex == alert.destructiveButton && buttons.size() > 1)
            escapeIndex = escapeIndex == 0 ? 1 : 0;
        QPushButton* escape = buttons.at(escapeIndex);
        box.setEscapeButton(escape);
        // Setting the default also gives it the focus.
        box.setDefaultButton(alert.destructiveButton == 0 ? escape : buttons.first());
    }
    if (alert.suppressionTitle) {
        auto* checkBox = new QCheckBox(*alert.suppressionTitle, &box);
        checkBox->setObjectName(QStringLiteral("suppressionCheckBox"));
        box.setCheckBox(checkBox);
    }
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
    // A button outside the list, such as the standard OK, or none at all gives -1.
    return { buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton())),
        box.checkBox() != nullptr && box.checkBox()->isChecked() };
}

} // namespace mossgate
