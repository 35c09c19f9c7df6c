#pragma once

#include <QString>

namespace vellumtide {

// Folders that the desktop shows as one document or application (packages). Linux has no package
// flag on folders, so they are recognised by their extension, here and nowhere else.
namespace BundleExtension {

// Whether a folder called `folderName` is a package. Extensions compare without regard to case.
bool isPackage(const QString& folderName);

} // namespace BundleExtension

} // namespace vellumtide
