#pragma once

#include "cleanup/SidebarSelection.h"

#include "scan/Project.h"

class QMenu;
class QWidget;

namespace mossgate {

class AppModels;

// Where the shell takes the views of the features it shows: the detail pages, the scan-progress inset, the
// onboarding screen, the archive progress sheet's content, the trash review and the project menus. Each
// feature plugs its own view in here; until then a plain page stands in.
namespace FeatureViews {

// The page of a selection other than a project.
QWidget* page(SidebarSelection::Kind kind, AppModels& models, QWidget* parent);
QWidget* projectPage(const vellumtide::Project& project, AppModels& models, QWidget* parent);

// The strip above the detail while a scan runs.
QWidget* scanProgress(AppModels& models, QWidget* parent);
QWidget* onboarding(AppModels& models, QWidget* parent);
// The content of the sheet shown while an archive runs, and while a restore does.
QWidget* archiveProgress(AppModels& models, QWidget* parent);
QWidget* restoreProgress(AppModels& models, QWidget* parent);

// The "Move to" and "Archive to" submenus of a top-level project's context menu.
QMenu* moveProjectMenu(const vellumtide::Project& project, AppModels& models, QWidget* parent);
QMenu* archiveMenu(const vellumtide::Project& project, AppModels& models, QWidget* parent);
// Adds the Project menu's "Archive To" for the selected project; call it each time that menu is about
// to show, as its state follows the selection and any running archive.
void addArchiveTo(QMenu* projectMenu, AppModels& models);

} // namespace FeatureViews

} // namespace mossgate
