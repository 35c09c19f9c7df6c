/*
 * Lays out the start page: an icon, a title with a tagline, the button that picks a folder, and a
 * note, centred in one column. The text colours and the button's accent are bound through
 * ColorBinding, while the background is read from the palette at each paint. A click on the button
 * does nothing but call the callback given to the constructor.
 */
#include "WelcomeView.h"

#include "ColorBinding.h"
#include "Fonts.h"
#include "Icons.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace mossgate {

namespace {

QLabel* textLabel(const QString& text, const QFont& font, Color color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    ColorBinding::bind(label, QPalette::WindowText, color);
    return label;
}

QPixmap applicationIcon()
{
    // Without a window icon the drive symbol takes its place.
    const QIcon icon = QApplication::windowIcon().isNull() ? Icons::icon(QStringLiteral("internaldrive"))
                                                           : QApplication::windowIcon();
    return icon.pixmap(96, 96);
}

} // namespace

WelcomeView::WelcomeView(std::function<void()> onPick, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WelcomeView"));

    auto* icon = new QLabel(this);
    icon->setPixmap(applicationIcon());
    icon->setFixedSize(96, 96);
    // QIcon does not scale a picture up, so a smaller one is stretched to fill the fixed square.
    icon->setScaledContents(true);

    auto* title = textLabel(tr("Mossgate Dadov"), Fonts::system(28, QFont::Bold), Color::textPrimary, this);
    title->setObjectName(QStringLiteral("welcomeTitle"));
    auto* tagline
        = textLabel(tr("Scan a folder of projects, see what your coding agents installed or generated, "
                       "and reclaim disk space safely."),
            Fonts::system(13), Color::textSecondary, this);
    tagline->setWordWrap(true);
    // With word wrap on, this limit breaks the tagline into lines instead of letting it widen.
    tagline->setMaximumWidth(420);

    auto* choose = new QPushButton(tr("Choose Folder to Scan"), this);
    choose->setObjectName(QStringLiteral("chooseFolderButton"));
    choose->setFont(Fonts::system(13, QFont::DemiBold));
    choose->setDefault(false);
    choose->setAutoDefault(false);
    ColorBinding::bind(choose, QPalette::Button, Color::accent);
    // Read after the binding has set the Button role, so writing the palette back keeps the
    // accent. Later updates by the binding touch only that role and leave the white text.
    QPalette buttonText = choose->palette();
    buttonText.setColor(QPalette::ButtonText, Qt::white);
    choose->setPalette(buttonText);
    // The callback must not be empty, because calling an empty std::function throws.
    connect(choose, &QPushButton::clicked, this, [onPick = std::move(onPick)] { onPick(); });

    auto* note = textLabel(tr("Deleted items go to the Trash and can always be restored."), Fonts::system(11),
        Color::textSecondary, this);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addWidget(title, 0, Qt::AlignHCenter);
    texts->addWidget(tagline, 0, Qt::AlignHCenter);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(20);
    // This stretch and the one at the end share the spare height, which centres the column.
    column->addStretch();
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addLayout(texts);
    column->addWidget(choose, 0, Qt::AlignHCenter);
    column->addWidget(note, 0, Qt::AlignHCenter);
    column->addStretch();
}

void WelcomeView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Palette::color(Color::appBackground));
}

} // namespace mossgate
