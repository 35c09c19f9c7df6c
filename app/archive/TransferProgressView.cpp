/*
 * Shows how far a transfer has come by switching a stack between four pages. The constructor makes
 * the labels and bars, and the row builders lay them out as pages. `showProgress` then chooses a
 * page from the verifying flag and the total of each report, and fills only the widgets of that
 * page. The other pages keep their last values until they are chosen again.
 */
#include "archive/TransferProgressView.h"

#include "widgets/BusyIndicator.h"
#include "widgets/ColorBinding.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/Palette.h"

#include "base/ByteCountFormatter.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace mossgate {

namespace {
constexpr int padding = 20;
constexpr int transferRowSpacing = 14;
constexpr int spinnerSpacing = 8;
constexpr int smallSpinner = 16;
// The bars count in ten-thousandths, not in bytes: QProgressBar takes int, and a byte count over
// 2147483647 would not fit.
constexpr int barSteps = 10000;

// These values are indexes into `m_forms`, so the constructor must add the pages in this same
// order.
enum Form { verifying, checking, copying, status };

void styleBar(QProgressBar* bar, const QString& name)
{
    bar->setObjectName(name);
    bar->setRange(0, barSteps);
    // The bar's own percentage is off; labels on the page give the figures in bytes.
    bar->setTextVisible(false);
    ColorBinding::bind(bar, QPalette::Highlight, Color::accent);
}

int barValue(qint64 done, qint64 total)
{
    // A total of 0 counts as 1, which avoids a division by zero. 512 of 2048 bytes is 0.25 and
    // gives 2500; more done than the total is held at 10000. The cast cuts off fractions, so
    // 9999.9 shows as 9999.
    const double whole = double(std::max<qint64>(total, 1));
    return int(std::clamp(double(done) / whole, 0.0, 1.0) * barSteps);
}

// The row has no parent yet; the stack becomes its owner when the page is added. The layout takes
// `text` and the spinner into the row, and the stretch of 1 gives the text the width the spinner
// leaves.
QWidget* spinnerRow(LineLabel* text, const QString& name)
{
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spinnerSpacing);
    line->addWidget(new BusyIndicator(smallSpinner), 0, Qt::AlignVCenter);
    line->addWidget(text, 1, Qt::AlignVCenter);
    return row;
}
} // namespace

TransferProgressView::TransferProgressView(
    const QString& footnote, std::function<void()> cancel, QWidget* parent)
    : QWidget(parent)
    , m_title(new LineLabel({}, Fonts::system(15, QFont::Bold), Color::textPrimary, nullptr, Qt::ElideRight))
    , m_forms(new QStackedWidget)
    , m_bar(new QProgressBar)
    , m_bytes(new LineLabel({}, Fonts::monospaced(11), Color::textSecondary))
    , m_path(new LineLabel({}, Fonts::monospaced(11), Color::textSecondary, nullptr, Qt::ElideMiddle))
    , m_status(new LineLabel({}, Fonts::system(12), Color::textSecondary, nullptr, Qt::ElideMiddle))
    , m_checkBar(new QProgressBar)
    , m_checkBytes(new LineLabel({}, Fonts::monospaced(11), Color::textSecondary))
    , m_cancel(new QPushButton(tr("Cancel")))
{
    setObjectName(QStringLiteral("TransferProgressView"));
    setFixedWidth(sheetWidth);
    m_title->setObjectName(QStringLiteral("transferTitle"));
    m_forms->setObjectName(QStringLiteral("progressForms"));
    // Added in the order of `Form`, since `showProgress` selects pages by that index.
    m_forms->addWidget(verifyingRow());
    m_forms->addWidget(checkingRow());
    m_forms->addWidget(copyingRow());
    m_forms->addWidget(statusRow());
    m_cancel->setObjectName(QStringLiteral("cancelTransferButton"));
    // In a dialog a push button is auto-default unless told otherwise, and Enter could then press
    // Cancel.
    m_cancel->setAutoDefault(false);
    // The callback lives in the connection, as long as the button and this view do. An empty one
    // leaves the button without effect.
    connect(m_cancel, &QPushButton::clicked, this, [cancel = std::move(cancel)] {
        if (cancel) cancel();
    });

    auto* note = new LineLabel(footnote, Fonts::system(10), Color::textSecondary);
    note->setObjectName(QStringLiteral("transferFootnote"));
    auto* footer = new QHBoxLayout;
    footer->addWidget(note);
    footer->addStretch(1);
    footer->addWidget(m_cancel);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(transferRowSpacing);
    column->addWidget(m_title);
    column->addWidget(m_forms);
    column->addLayout(footer);
    // Without this call the stack would stay on its first page, the verifying one, until a caller
    // reports progress.
    showProgress(ArchiveProgress {});
}

QWidget* TransferProgressView::verifyingRow()
{
    // A label apart from the one with the same words in `checkingRow`, as a widget can have only
    // one parent.
    auto* text = new LineLabel(tr("Verifying the copy…"), Fonts::system(12), Color::textSecondary);
    text->setObjectName(QStringLiteral("verifyingText"));
    return spinnerRow(text, QStringLiteral("verifyingRow"));
}

// The check reads the whole copy back, which takes a while on a large project: it has a bar of its
// own, so the sheet never looks as if it had stalled at the end of the copy.
QWidget* TransferProgressView::checkingRow()
{
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("checkingRow"));
    styleBar(m_checkBar, QStringLiteral("verificationBar"));
    m_checkBytes->setObjectName(QStringLiteral("verificationBytes"));
    auto* text = new LineLabel(tr("Verifying the copy…"), Fonts::system(12), Color::textSecondary);
    text->setObjectName(QStringLiteral("checkingText"));
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(text);
    column->addWidget(m_checkBar);
    column->addWidget(m_checkBytes);
    return form;
}

QWidget* TransferProgressView::copyingRow()
{
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("copyingRow"));
    styleBar(m_bar, QStringLiteral("transferBar"));
    m_bytes->setObjectName(QStringLiteral("transferBytes"));
    m_path->setObjectName(QStringLiteral("transferPath"));
    // Keeps a path shorter than its label at the right edge of the label.
    m_path->setAlignment(Qt::AlignRight);
    m_path->setMaximumWidth(pathWidth);
    auto* line = new QHBoxLayout;
    line->addWidget(m_bytes);
    // The path takes the room left of it, up to its own width or 260 points, at the right edge.
    line->addWidget(m_path, 1, Qt::AlignRight);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_bar);
    column->addLayout(line);
    return form;
}

QWidget* TransferProgressView::statusRow()
{
    m_status->setObjectName(QStringLiteral("transferStatus"));
    return spinnerRow(m_status, QStringLiteral("statusRow"));
}

void TransferProgressView::setTitle(const QString& title)
{
    m_title->setText(title);
}

// The verifying flag is looked at before the total, because a check may come with or without one.
// Verifying 5 of 10 bytes sets the check bar to 5000; verifying with a total of 0 shows the plain
// spinner. When not verifying, any total other than 0 shows the copy bar, and 0 shows the status
// line.
void TransferProgressView::showProgress(const ArchiveProgress& progress)
{
    using vellumtide::ByteCountFormatter::string;
    // Set on every report, so Cancel comes back if a later one is no longer verifying.
    m_cancel->setEnabled(!progress.isVerifying);
    if (progress.isVerifying && progress.totalBytes > 0) {
        m_checkBar->setValue(barValue(progress.checkedBytes, progress.totalBytes));
        m_checkBytes->setText(
            string(progress.checkedBytes) + tr(" of ") + string(progress.totalBytes) + tr(" checked"));
        m_forms->setCurrentIndex(checking);
    } else if (progress.isVerifying) {
        m_forms->setCurrentIndex(verifying);
    } else if (progress.totalBytes != 0) {
        m_bar->setValue(barValue(progress.copiedBytes, progress.totalBytes));
        m_bytes->setText(string(progress.copiedBytes) + tr(" of ") + string(progress.totalBytes));
        m_path->setText(progress.currentPath);
        m_forms->setCurrentIndex(copying);
    } else {
        // With no total, `currentPath` carries the status text of the run instead of a file's
        // path.
        m_status->setText(progress.currentPath.isEmpty() ? tr("Preparing…") : progress.currentPath);
        m_forms->setCurrentIndex(status);
    }
}

void TransferProgressView::paintEvent(QPaintEvent*)
{
    // Fills the whole view behind its children. The colour is looked up at each paint, so a
    // repaint is enough to pick up a changed palette.
    QPainter(this).fillRect(rect(), Palette::color(Color::surface));
}

} // namespace mossgate
