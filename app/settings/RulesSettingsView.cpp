/*
 * Shows the store's rules as rows that are reused from one change to the next, above a footer that
 * adds a rule or scans again. The add button and the rows change RulesStore, not the layout; its
 * rulesChanged then runs showRules, which brings the rows in line with the list. The rescan button
 * follows the session's folder and scanning state in the same way. Store and session are held by
 * reference, so both must outlive the view.
 */
#include "settings/RulesSettingsView.h"

#include "cleanup/ScanSession.h"
#include "settings/RuleRow.h"
#include "settings/RulesStore.h"
#include "settings/SettingsLayout.h"
#include "widgets/CardBackground.h"
#include "widgets/Fonts.h"
#include "widgets/Icons.h"
#include "widgets/LineLabel.h"
#include "widgets/WrappingText.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace mossgate {

namespace {

QPushButton* footerButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFont(Fonts::system(12));
    return button;
}

} // namespace

// `raw` is what a rule stores as its kind and `label` is the text to translate for the list.
// Changing a `raw` would leave rules saved with the old one without a match in RuleRow::display,
// which then shows no kind chosen.
const QList<RulesSettingsView::KindOption>& RulesSettingsView::kindOptions()
{
    static const QList<KindOption> options { { "cache", "cache" }, { "dependencies", "dependencies" },
        { "buildOutput", "build output" }, { "virtualEnv", "virtual env" } };
    return options;
}

RulesSettingsView::RulesSettingsView(RulesStore& store, ScanSession& session, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_session(session)
{
    setObjectName(QStringLiteral("RulesSettingsView"));
    connect(&store, &RulesStore::saveFailed, this,
        [this](const QString& message) { SettingsLayout::alertSaveFailed(this, message); });
    auto* layout = SettingsLayout::column(this);
    layout->addWidget(SettingsLayout::title(tr("Custom artifact rules"), this));
    layout->addWidget(wrappingText(
        tr("Add folder names the scanner should treat as reproducible artifacts, e.g. a generator output "
           "folder your projects share. \"Safe\" rules are preselected like node_modules; \"needs "
           "gitignore\" "
           "rules are only safe when the repo gitignores them."),
        Fonts::system(11), Color::textSecondary, this));
    // The store sets this key only while it loads, so deciding on the note once, here, is enough.
    if (store.setAsideKey())
        layout->addWidget(SettingsLayout::setAsideNote(tr("rules"), *store.setAsideKey(), this));

    auto* card = new CardBackground(Color::surface, this);
    card->setObjectName(QStringLiteral("rulesCard"));
    m_rows = new QVBoxLayout(card);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    auto* empty = new LineLabel(tr("No custom rules yet."), Fonts::system(12), Color::textSecondary, card);
    empty->setObjectName(QStringLiteral("noRulesText"));
    empty->setContentsMargins(12, 16, 12, 16);
    m_empty = empty;
    m_rows->addWidget(m_empty, 0, Qt::AlignHCenter);
    layout->addWidget(card);

    auto* footer = new QHBoxLayout;
    auto* add = footerButton(tr("Add rule"), QStringLiteral("addRuleButton"), this);
    add->setIcon(Icons::icon(QStringLiteral("plus")));
    connect(add, &QPushButton::clicked, &store, &RulesStore::addRule);
    footer->addWidget(add);
    footer->addStretch();
    footer->addWidget(
        new LineLabel(tr("Rules apply on the next scan."), Fonts::system(11), Color::textSecondary, this));
    m_rescan = footerButton(tr("Rescan now"), QStringLiteral("rescanNowButton"), this);
    connect(m_rescan, &QPushButton::clicked, this, &RulesSettingsView::rescanNow);
    footer->addWidget(m_rescan);
    layout->addLayout(footer);
    layout->addStretch();

    connect(&store, &RulesStore::rulesChanged, this, &RulesSettingsView::showRules);
    connect(&session, &ScanSession::rootURLChanged, this, &RulesSettingsView::showRescanState);
    connect(&session, &ScanSession::isScanningChanged, this, &RulesSettingsView::showRescanState);
    // The signals above report later changes only, so the first state is drawn by hand. Both calls
    // come last because they use m_rows, m_empty and m_rescan.
    showRules();
    showRescanState();
}

void RulesSettingsView::rescanNow()
{
    if (const std::optional<QString> root = m_session.rootURL()) m_session.startScan(*root);
}

// Matches rows to rules by id. take() removes each listed rule's row from m_rowByID, so whatever
// is left after the loop belongs to rules that are gone. With rows A, B and C and rule B removed,
// A goes to position 1 and C to 2, while B stays in the hash and is disposed of.
void RulesSettingsView::showRules()
{
    QHash<QUuid, RuleRow*> kept;
    int position = 1; // after the empty line
    for (const CustomRule& rule : m_store.rules()) {
        auto* row = m_rowByID.take(rule.id);
        if (!row) row = new RuleRow(m_store, rule.id, m_rows->parentWidget());
        // Inserting a row that is already in the layout moves it, so the rows take the store's
        // order without being made anew, and a field being typed in survives.
        m_rows->insertWidget(position++, row);
        row->display(rule);
        kept.insert(rule.id, row);
    }
    for (RuleRow* gone : std::as_const(m_rowByID))
        // Its remove button may be the one being clicked, so it goes once that click is over.
        SettingsLayout::dispose(gone);
    m_rowByID = kept;
    m_empty->setVisible(m_store.rules().isEmpty());
}

void RulesSettingsView::showRescanState()
{
    // Off until a folder is known, and off while a scan runs.
    m_rescan->setEnabled(m_session.rootURL() && !m_session.isScanning());
}

} // namespace mossgate
