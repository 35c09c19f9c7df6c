/*
 * Edits one rule of the store in place. The row keeps no copy of the rule: a control's signal
 * makes edit() look the rule up by its id, change one field and pass the result to
 * RulesStore::updateRule. If the list then differs, the store emits rulesChanged, and
 * RulesSettingsView::showRules calls display() on this same row while the edit is still being
 * handled.
 */
#include "settings/RuleRow.h"

#include "settings/RulesSettingsView.h"
#include "settings/SettingsLayout.h"
#include "widgets/Fonts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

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
    // The rule is a copy, changed here and sent back whole, so setRules can still compare it with
    // the untouched list. An id no longer in the store saves nothing.
    std::optional<CustomRule> rule = ruleOf(store, id);
    if (!rule) return;
    change(*rule);
    store.updateRule(*rule);
}

} // namespace

RuleRow::RuleRow(RulesStore& store, const QUuid& id, QWidget* parent)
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
    for (QWidget* control :
        { static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_kind), static_cast<QWidget*>(m_confidence) })
        layout->addWidget(control);
    layout->addStretch();
    layout->addWidget(remove);

    // textEdited and activated come from the user's actions, not from setText or setCurrentIndex,
    // so display() can fill the controls without writing back to the store.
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
    // The lambda holds the store and the id but nothing of the row, because removeRule leads
    // showRules to dispose of the row during this very click.
    connect(remove, &QToolButton::clicked, &store, [&store, id] { store.removeRule(id); });
}

void RuleRow::display(const CustomRule& rule)
{
    const QSignalBlocker blockName(m_name);
    if (m_name->text() != rule.name) m_name->setText(rule.name);
    // A kind that matches none of the options shows none chosen.
    m_kind->setCurrentIndex(m_kind->findData(rule.kindRaw));
    // The indexes rest on the order of addItem in the constructor: 0 is "safe" (true), 1 is "needs
    // gitignore" (false).
    m_confidence->setCurrentIndex(rule.isHighConfidence ? 0 : 1);
}

} // namespace mossgate
