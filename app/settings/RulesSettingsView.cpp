#include "settings/RulesSettingsView.h"

#include "cleanup/ScanSession.h"
#include "settings/RulesStore.h"
#include "settings/SettingsLayout.h"
#include "widgets/CardBackground.h"
#include "widgets/Fonts.h"
#include "widgets/Icons.h"
#include "widgets/LineLabel.h"
#include "widgets/WrappingText.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace mossgate {

namespace {

std::optional<CustomRule> ruleOf(const RulesStore& store, const QUuid& id)
{
    for (const CustomRule& rule : store.rules())
        if (rule.id == id) return rule;
    return std::nullopt;
}

// Writes one field of the rule `id` as the store holds it now, so that edits of other fields stay.
void edit(RulesStore& store, const QUuid& id, const std::function<void(CustomRule&)>& change)
{
    std::optional<CustomRule> rule = ruleOf(store, id);
    if (!rule) return;
    change(*rule);
    store.updateRule(*rule);
}

// One rule's controls: its folder name, its kind, its confidence and its remove button.
class RuleRow : public QWidget {
public:
    RuleRow(RulesStore& store, const QUuid& id, QWidget* parent)
        : QWidget(parent)
        , m_name(new QLineEdit(this))
        , m_kind(new QComboBox(this))
        , m_confidence(new QComboBox(this))
    {
        setObjectName(QStringLiteral("ruleRow"));
        m_name->setObjectName(QStringLiteral("ruleName"));
        m_name->setPlaceholderText(tr("folder name"));
        m_name->setFont(Fonts::monospaced(12));
        m_name->setFixedWidth(160);
        m_kind->setObjectName(QStringLiteral("ruleKind"));
        m_kind->setFixedWidth(130);
        for (const RulesSettingsView::KindOption& option : RulesSettingsView::kindOptions())
            m_kind->addItem(tr(option.label), QString::fromLatin1(option.raw));
        m_confidence->setObjectName(QStringLiteral("ruleConfidence"));
        m_confidence->setFixedWidth(140);
        m_confidence->addItem(tr("safe"), true);
        m_confidence->addItem(tr("needs gitignore"), false);
        QToolButton* remove = SettingsLayout::removeButton(QStringLiteral("removeRuleButton"), this);

        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 6, 12, 6);
        layout->setSpacing(8);
        for (QWidget* control : { static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_kind),
                 static_cast<QWidget*>(m_confidence) })
            layout->addWidget(control);
        layout->addStretch();
        layout->addWidget(remove);

        connect(m_name, &QLineEdit::textEdited, this,
            [&store, id](const QString& text) { edit(store, id, [&](CustomRule& rule) { rule.name = text; }); });
        connect(m_kind, &QComboBox::activated, this, [this, &store, id](int index) {
            const QString raw = m_kind->itemData(index).toString();
            edit(store, id, [&](CustomRule& rule) { rule.kindRaw = raw; });
        });
        connect(m_confidence, &QComboBox::activated, this, [this, &store, id](int index) {
            const bool high = m_confidence->itemData(index).toBool();
            edit(store, id, [&](CustomRule& rule) { rule.isHighConfidence = high; });
        });
        connect(remove, &QToolButton::clicked, &store, [&store, id] { store.removeRule(id); });
    }

    // Shows `rule` without rewriting what already reads the same, so typing keeps its cursor.
    void display(const CustomRule& rule)
    {
        const QSignalBlocker blockName(m_name);
        if (m_name->text() != rule.name) m_name->setText(rule.name);
        // A kind that matches none of the options shows none chosen.
        m_kind->setCurrentIndex(m_kind->findData(rule.kindRaw));
        m_confidence->setCurrentIndex(rule.isHighConfidence ? 0 : 1);
    }

private:
    QLineEdit* m_name;
    QComboBox* m_kind;
    QComboBox* m_confidence;
};

QPushButton* footerButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFont(Fonts::system(12));
    return button;
}

} // namespace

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
           "folder your projects share. \"Safe\" rules are preselected like node_modules; \"needs gitignore\" "
           "rules are only safe when the repo gitignores them."),
        Fonts::system(11), Color::textSecondary, this));

    auto* card = new CardBackground(Color::surface, this);
    card->setObjectName(QStringLiteral("rulesCard"));
    m_rows = new QVBoxLayout(card);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    auto* empty = new LineLabel(tr("No custom rules yet."), Fonts::system(12), Color::textSecondary, card);
    empty->setObjectName(QStringLiteral("noRulesText"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setContentsMargins(0, 16, 0, 16);
    m_empty = empty;
    m_rows->addWidget(m_empty);
    layout->addWidget(card);

    auto* footer = new QHBoxLayout;
    auto* add = footerButton(tr("Add rule"), QStringLiteral("addRuleButton"), this);
    add->setIcon(Icons::icon(QStringLiteral("plus")));
    connect(add, &QPushButton::clicked, &store, &RulesStore::addRule);
    footer->addWidget(add);
    footer->addStretch();
    footer->addWidget(new LineLabel(tr("Rules apply on the next scan."), Fonts::system(11), Color::textSecondary, this));
    m_rescan = footerButton(tr("Rescan now"), QStringLiteral("rescanNowButton"), this);
    connect(m_rescan, &QPushButton::clicked, this, &RulesSettingsView::rescanNow);
    footer->addWidget(m_rescan);
    layout->addLayout(footer);
    layout->addStretch();

    connect(&store, &RulesStore::rulesChanged, this, &RulesSettingsView::showRules);
    connect(&session, &ScanSession::rootURLChanged, this, &RulesSettingsView::showRescanState);
    connect(&session, &ScanSession::isScanningChanged, this, &RulesSettingsView::showRescanState);
    showRules();
    showRescanState();
}

void RulesSettingsView::rescanNow()
{
    if (const std::optional<QString> root = m_session.rootURL()) m_session.startScan(*root);
}

void RulesSettingsView::showRules()
{
    QHash<QUuid, QWidget*> kept;
    int position = 1; // after the empty line
    for (const CustomRule& rule : m_store.rules()) {
        auto* row = static_cast<RuleRow*>(m_rowByID.take(rule.id));
        if (!row) row = new RuleRow(m_store, rule.id, m_rows->parentWidget());
        m_rows->insertWidget(position++, row);
        row->display(rule);
        kept.insert(rule.id, row);
    }
    for (QWidget* gone : std::as_const(m_rowByID))
        // Its remove button may be the one being clicked, so it goes once that click is over.
        SettingsLayout::dispose(gone);
    m_rowByID = kept;
    m_empty->setVisible(m_store.rules().isEmpty());
}

void RulesSettingsView::showRescanState()
{
    m_rescan->setEnabled(m_session.rootURL() && !m_session.isScanning());
}

} // namespace mossgate
