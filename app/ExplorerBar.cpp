/*
 * Builds the left bar as a vertical layout of header buttons and bodies, with a stretch item
 * always kept last. addSection inserts each header and body pair before that stretch and ties the
 * header's checked state to toggled. toggled emits beforeToggle, turns the arrow, shows or hides
 * the body, and calls restretch. restretch gives the spare height to checked sections that have a
 * positive stretch, or to the trailing stretch when no section takes it.
 */
#include "app/ExplorerBar.h"

#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// One style sheet shared by all headers, applied to each header as it is made.
const char* const HeaderStyle =
    "QToolButton { font-weight: bold; color: #1c3f94; text-align: left; padding: 3px 4px;"
    " border: 1px solid #8da5d9; border-radius: 3px;"
    " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #ffffff, stop:1 #c7d5f5); }"
    "QToolButton:hover { color: #3b6ad6; }";
}

TExplorerBar::TExplorerBar(QWidget* parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(6, 6, 6, 6);
    m_layout->setSpacing(4);
    m_layout->addStretch(1);   // keeps sections at the top while nothing stretches
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(214, 223, 247));
    setPalette(pal);
}

int TExplorerBar::addSection(const QString& title, QWidget* body, int stretch, bool expanded)
{
    // The index is the section's position in m_sections and is captured by the toggle connection;
    // no member removes a section, so it stays valid.
    const int index = int(m_sections.size());
    auto* header = new QToolButton(this);
    header->setText(title);
    header->setCheckable(true);
    header->setChecked(expanded);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header->setStyleSheet(QString::fromLatin1(HeaderStyle));
    // The bar becomes the body's parent, so the body goes when the bar goes.
    body->setParent(this);
    // A body never shown or hidden on purpose shows with the bar; showing it now, before the
    // window exists, would polish and lay it out once more for nothing.
    if (!expanded || body->testAttribute(Qt::WA_WState_ExplicitShowHide)) body->setVisible(expanded);
    // Before the trailing stretch.
    const int at = m_layout->count() - 1;
    m_layout->insertWidget(at, header);
    // The body starts with stretch 0; restretch below sets its real factor.
    m_layout->insertWidget(at + 1, body, 0);
    m_sections.push_back({header, body, stretch});
    connect(header, &QToolButton::toggled, this, [this, index](bool on) { toggled(index, on); });
    restretch();
    return index;
}

void TExplorerBar::toggled(int section, bool expanded)
{
    emit beforeToggle(section, expanded);
    // By the time this runs, the header's checked state has already changed, so restretch reads
    // the new state.
    const Section& s = m_sections[size_t(section)];
    s.header->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    s.body->setVisible(expanded);
    restretch();
}

void TExplorerBar::restretch()
{
    bool anyStretch = false;
    for (const Section& s : m_sections) {
        // A folded section never takes spare height, whatever its stretch.
        const bool stretches = s.stretch > 0 && s.header->isChecked();
        m_layout->setStretchFactor(s.body, stretches ? s.stretch : 0);
        anyStretch = anyStretch || stretches;
    }
    // The trailing stretch takes 1 only when no body stretches, which keeps the sections at the
    // top; otherwise it takes 0 so the stretching bodies share all the spare height.
    m_layout->setStretch(m_layout->count() - 1, anyStretch ? 0 : 1);
}

TExplorerItem::TExplorerItem(const QString& text, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 2, 4, 2);
    m_button = new QPushButton(text, this);
    m_button->setFlat(true);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_button->setStyleSheet(QStringLiteral("QPushButton { border: none; color: #1c3f94; text-align: left; padding: 2px 4px; }"
                                           "QPushButton:hover { text-decoration: underline; }"));
    layout->addWidget(m_button);
    // The item's clicked signal is the button's click, passed on unchanged.
    connect(m_button, &QPushButton::clicked, this, &TExplorerItem::clicked);
}
