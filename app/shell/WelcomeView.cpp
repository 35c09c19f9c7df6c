/*
 * Builds a centred column of icon, title, tagline, button and note over a plain background.
 * Everything is set up once in the constructor; afterwards the view only paints its background and
 * runs the given callback when the button is clicked.
 */
#include "shell/WelcomeView.h"

#include "widgets/ColorBinding.h"
#include "widgets/Fonts.h"
#include "widgets/Icons.h"
#include "widgets/LineLabel.h"
#include "widgets/TintedButton.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace mossgate {

namespace {

LineLabel* centredLine(const QString& text, const QFont& font, Color color, QWidget* parent)
{
    auto* line = new LineLabel(text, font, color, parent);
    line->setAlignment(Qt::AlignHCenter);
    return line;
}

QPixmap applicationIcon()
{
    return Icons::application().pixmap(96, 96);
}

} // namespace

WelcomeView::WelcomeView(std::function<void()> onPick, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WelcomeView"));

    auto* icon = new QLabel(this);
    icon->setPixmap(applicationIcon());
    icon->setFixedSize(96, 96);
    // QIcon may return a pixmap smaller than the size asked for; scaling makes it fill the fixed
    // 96 by 96.
    icon->setScaledContents(true);

    auto* title = centredLine(tr("Mossgate Dadov"), Fonts::system(28, QFont::Bold), Color::textPrimary, this);
    title->setObjectName(QStringLiteral("welcomeTitle"));
    // The one text that wraps: a plain label whose colour follows the appearance.
    auto* tagline
        = new QLabel(tr("Scan a folder of projects, see what your coding agents installed or generated, "
                        "and reclaim disk space safely."),
            this);
    tagline->setObjectName(QStringLiteral("welcomeTagline"));
    // Font and word wrap have to be set before heightForWidth() is asked below, or the fixed
    // height would be measured for differently laid out text.
    tagline->setFont(Fonts::system(13));
    tagline->setAlignment(Qt::AlignHCenter);
    tagline->setWordWrap(true);
    // The window is never narrower; an aligned layout item gets no height for its width, so it is set here.
    tagline->setFixedSize(420, tagline->heightForWidth(420));
    ColorBinding::bind(tagline, QPalette::WindowText, Color::textSecondary);

    auto* choose = new TintedButton(
        tr("Choose Folder to Scan"), Color::accent, Fonts::system(13, QFont::DemiBold), this);
    choose->setObjectName(QStringLiteral("chooseFolderButton"));
    // The callback is moved into the connection and runs on each click. It must not be empty,
    // since calling an empty std::function throws.
    connect(choose, &QPushButton::clicked, this, [onPick = std::move(onPick)] { onPick(); });

    auto* note = centredLine(tr("Deleted items go to the Trash and can always be restored."),
        Fonts::system(11), Color::textSecondary, this);

    // Created without a parent; addLayout() below hands it to the column. Its spacing of 8 keeps
    // title and tagline closer together than the column's 20.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addWidget(title, 0, Qt::AlignHCenter);
    texts->addWidget(tagline, 0, Qt::AlignHCenter);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(20);
    // This stretch and the one at the end share the spare height equally, which centres the
    // content vertically.
    column->addStretch();
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addLayout(texts);
    column->addWidget(choose, 0, Qt::AlignHCenter);
    column->addWidget(note, 0, Qt::AlignHCenter);
    column->addStretch();
}

void WelcomeView::paintEvent(QPaintEvent*)
{
    // The colour is looked up at each paint, so a repaint is enough to pick up a changed palette.
    QPainter(this).fillRect(rect(), Palette::color(Color::appBackground));
}

} // namespace mossgate
