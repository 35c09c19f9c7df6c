/*
 * Builds a message box around a command line and shows it without waiting for an answer.
 * showIfUnlaunched() is the entry for a launcher's result and passes on to show() only when that
 * holds a command.
 */
#include "agents/NoTerminalAlert.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace mossgate::NoTerminalAlert {

void show(QWidget* parent, const QString& commandLine)
{
    auto* alert = new QMessageBox(QMessageBox::Information,
        QCoreApplication::translate("NoTerminalAlert", "No terminal found"),
        QCoreApplication::translate("NoTerminalAlert", "No terminal found"), QMessageBox::NoButton, parent);
    alert->setObjectName(QStringLiteral("noTerminalAlert"));
    alert->setInformativeText(
        QCoreApplication::translate("NoTerminalAlert", "Install a terminal, or run this command in one:")
        + QStringLiteral("\n\n") + commandLine);
    alert->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPushButton* copy = alert->addButton(
        QCoreApplication::translate("NoTerminalAlert", "Copy Command"), QMessageBox::ActionRole);
    copy->setObjectName(QStringLiteral("copyCommandButton"));
    alert->addButton(QMessageBox::Ok);
    alert->setDefaultButton(QMessageBox::Ok);
    // With two buttons and neither a cancelling one, the box would pick no Escape button of its own.
    alert->setEscapeButton(QMessageBox::Ok);
    // The command is captured by value, because show() has returned long before a button is
    // clicked. The box closes on either button, so the handler only has to copy.
    QObject::connect(
        alert, &QMessageBox::buttonClicked, alert, [copy, commandLine](QAbstractButton* clicked) {
            if (clicked == copy) QGuiApplication::clipboard()->setText(commandLine);
        });
    // No caller gets a pointer to the box, so it deletes itself when closed.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->show();
}

void showIfUnlaunched(QWidget* parent, const std::optional<QString>& commandLine)
{
    if (commandLine) show(parent, *commandLine);
}

} // namespace mossgate::NoTerminalAlert
