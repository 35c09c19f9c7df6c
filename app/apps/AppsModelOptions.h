#pragma once

#include "apps/AppInventory.h"
#include "trash/TrashService.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace mossgate {

class AlertPresenter;
class WorkspaceOpener;

// What the Apps model reaches outside itself through. Tests replace each.
struct AppsModelOptions {
    // The folder whose Library and Applications the inventory reads and removals work under.
    QString home;
    // The Applications folders besides <home>/Applications.
    QStringList roots;
    vellumtide::AppInventory::Platform platform;
    // Whether a program of the application runs now; asked afresh before every removal.
    std::function<bool(const vellumtide::InstalledApp& app)> isRunning;
    // Shows files in the file manager.
    std::shared_ptr<WorkspaceOpener> opener;
    // Asks before left-behind data moves to the Trash.
    std::shared_ptr<AlertPresenter> alerts;
    // The Trash's steps every removal moves through.
    vellumtide::TrashService::Steps door;

    // The system's Applications folders, code signing, metadata index, process table, opener and alerts.
    static AppsModelOptions standard(const QString& home);
};

} // namespace mossgate
