#pragma once

#include "git/GitClient.h"
#include "scan/DirectoryReader.h"
#include "scan/ScanEvent.h"
#include "scan/SizeHelpers.h"

#include <memory>

#include <stop_token>

namespace vellumtide {

// What all the work of one scan shares.
struct ScanContext {
    // Where events go. Safe to call from any thread; it puts the calls in one order, and drops every
    // event but the final ScanCompleted once the scan has been stopped.
    ScanEventSink sink;
    // Stops the walk, git runs (their children are killed), classifications and measurements.
    std::stop_token stop;
    // The time limit of each git run, in seconds.
    double gitTimeout = GitClient::defaultTimeout;
    // Opens folders for the walk and the classifier (the default when null).
    DirectoryOpener opener;
    // Take over folders of large items while they are idle (measured alone when null).
    std::shared_ptr<SizeHelpers> sizeHelpers;
};

} // namespace vellumtide
