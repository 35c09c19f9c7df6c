#include "widgets/AlertWidth.h"

#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>

#include <algorithm>

namespace mossgate::AlertWidth {

namespace {

// The box's own names for its bold line and the text under it.
const QStringList textLabels { QStringLiteral("qt_msgbox_label"),
    QStringLiteral("qt_msgbox_informativelabel") };

// A path as alerts write it: from a '/' or "~/" that starts a word, or follows a quote or a
// parenthesis, to the next blank or closing mark.
const QRegularExpression pathPattern(
    QStringLiteral("(?:^|(?<=[\\s\"'(\u201C\u2018]))~?/[^\\s\"')\u201D\u2019]+"));

// Cuts every path wider than the comfortable width in its middle and names the whole paths in the
// label's tooltip; a label whose paths all fit is left as it is.
void elidePaths(QLabel& label)
{
    QString text = label.text();
    QStringList whole;
    QList<QRegularExpressionMatch> matches;
    for (const QRegularExpressionMatch& match : pathPattern.globalMatch(text))
        matches.prepend(match); // from the end, so that earlier positions stay valid
    for (const QRegularExpressionMatch& match : matches) {
        const QString path = match.captured();
        if (label.fontMetrics().horizontalAdvance(path) < comfortableWidth) continue;
        whole.prepend(path);
        text.replace(match.capturedStart(), match.capturedLength(),
            label.fontMetrics().elidedText(path, Qt::ElideMiddle, comfortableWidth - 1));
    }
    if (whole.isEmpty()) return;
    label.setText(text);
    label.setToolTip(whole.join(u'\n'));
}

int widest(const QLabel& label)
{
    int widest = 0;
    for (const QString& line : label.text().split(u'\n'))
        widest = std::max(widest, label.fontMetrics().horizontalAdvance(line) + 1);
    return std::min(widest, comfortableWidth);
}

class Fitter : public QObject {
public:
    explicit Fitter(QMessageBox& box)
        : QObject(&box)
    {
        box.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) fit(*static_cast<QMessageBox*>(watched));
        return false;
    }
};

} // namespace

void fit(QMessageBox& box)
{
    bool widened = false;
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (!textLabels.contains(label->objectName())) continue;
        elidePaths(*label);
        if (label->minimumWidth() == widest(*label)) continue;
        label->setMinimumWidth(widest(*label));
        widened = true;
    }
    // The box fixes its own size whenever its text is set; setting the same text again makes it
    // measure the labels at their new width.
    if (widened) box.setText(box.text());
}

void follow(QMessageBox& box)
{
    // The style polishes a box again when it changes, and one fitter is enough.
    for (QObject* child : box.children())
        if (dynamic_cast<Fitter*>(child)) return;
    new Fitter(box);
}

} // namespace mossgate::AlertWidth
