#pragma once

#include "app/cleanup/ScanSessionFakes.h"

#include <QMessageBox>

namespace mossgate::test {

// The question whether to stop a run, once it is on screen over `window` or one of its sheets.
inline QMessageBox* stopRunQuestion(const QWidget& window)
{
    QMessageBox* asked = nullptr;
    settle([&] {
        for (QMessageBox* box : window.findChildren<QMessageBox*>(QStringLiteral("stopRunQuestion")))
            if (box->isVisible()) asked = box;
        return asked != nullptr;
    });
    return asked;
}

} // namespace mossgate::test
