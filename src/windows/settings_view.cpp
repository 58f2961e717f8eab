/*
 * Builds the tabbed content of the settings window and fills each tab only when it is first
 * needed. The constructor adds an empty holder per tab, and build() later puts the real page into
 * the holder and records it in pages_. After construction, the tab widget's currentChanged signal
 * drives everything: a click and showTab() both end there, where the page is built, shortcut
 * recording stops and tabChosen is emitted. The services struct is held here and handed to each
 * page as it is made.
 */
#include "windows/settings_view.h"

#include "paper/literal_mnemonics.h"
#include "paper/symbol_icons.h"
#include "settings/shortcut_recorder.h"
#include "windows/agent_settings_page.h"
#include "windows/clipboard_settings_page.h"
#include "windows/general_settings_page.h"
#include "windows/screenshot_settings_page.h"
#include "windows/update_settings_page.h"
#include "windows/welcome_page.h"

#include <QDialogButtonBox>
#include <QShortcut>
#include <QTabBar>
#include <QVBoxLayout>

namespace pindle {

namespace {

// A position in this array is also the tab's index in the tab widget and its slot in pages_, so
// the three must stay the same length and order. Clipboard, for example, is 2 in all of them.
constexpr std::array<SettingsTab, 6> tabOrder{SettingsTab::welcome,    SettingsTab::general, SettingsTab::clipboard,
                                              SettingsTab::screenshot, SettingsTab::agents,  SettingsTab::updates};

// A tab missing from tabOrder would give 6, one past the end of pages_, so a new tab has to be
// added to the array as well.
int indexOf(SettingsTab tab)
{
    return int(std::find(tabOrder.begin(), tabOrder.end(), tab) - tabOrder.begin());
}

const char* symbol(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::welcome:
        return "hand.raised";
    case SettingsTab::general:
        return "gearshape";
    case SettingsTab::clipboard:
        return "doc.on.clipboard";
    case SettingsTab::screenshot:
        return "camera.viewfinder";
    case SettingsTab::agents:
        return "keyboard";
    case SettingsTab::updates:
        return "tray.full";
    }
    return "";
}

} // namespace

QString SettingsView::title(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::welcome:
        return QStringLiteral("Welcome");
    case SettingsTab::general:
        return QStringLiteral("General");
    case SettingsTab::clipboard:
        return QStringLiteral("Clipboard");
    case SettingsTab::screenshot:
        return QStringLiteral("Screenshot");
    case SettingsTab::agents:
        return QStringLiteral("Agents");
    case SettingsTab::updates:
        return QStringLiteral("Updates");
    }
    return {};
}

SettingsView::SettingsView(SettingsServices services, SettingsTab tab, QWidget* parent)
    : QWidget(parent), services_(std::move(services))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 6, 4, 4);
    tabs_ = new QTabWidget(this);
    tabs_->setMinimumSize(460, 300);
    // All six tabs in view at the window's usual width: no scroll arrows
    // hiding the last ones.
    tabs_->setUsesScrollButtons(false);
    tabs_->setIconSize(QSize(12, 12));
    tabs_->tabBar()->setElideMode(Qt::ElideNone);
    QFont tabFont = tabs_->tabBar()->font();
    tabFont.setPointSizeF(tabFont.pointSizeF() * 0.86);
    tabs_->tabBar()->setFont(tabFont);
    column->addWidget(tabs_);
    const QColor ink = palette().color(QPalette::WindowText);
    for (const SettingsTab each : tabOrder) {
        // An empty stand-in until the tab is first shown.
        auto* holder = new QWidget(tabs_);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        tabs_->addTab(holder, QIcon(SymbolIcons::pixmap(QString::fromLatin1(symbol(each)), 16, ink, 2.0)),
                      literalMnemonics(title(each)));
    }
    tabs_->setCurrentIndex(indexOf(tab));
    // The first page is built by hand because currentChanged is not connected yet. Even if it
    // were, asking for the welcome tab would not emit it, since index 0 became current when the
    // first holder was added.
    build(tabs_->currentIndex());

    // Every change applies at once, so closing is all that is left to do:
    // by the desktop's keys, or by a button for when no window manager
    // draws a title bar to close it by.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    closeButton_ = buttons->button(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { window()->close(); });
    column->addWidget(buttons);
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this] { window()->close(); });
    }
    // The index is -1 when the tab widget has no current tab, which must not reach tabOrder.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index < 0)
            return;
        // The page is built before tabChosen goes out, so a listener that calls page() for the new
        // tab gets the widget and not null.
        build(index);
        if (services_.recorder)
            services_.recorder->stopRecording();
        Q_EMIT tabChosen(tabOrder[size_t(index)]);
    });
}

// Left to the QWidget base destructor, the tabs would be deleted only after services_ had already
// been destroyed.
SettingsView::~SettingsView()
{
    // The pages borrow the services this view holds: they go first.
    delete tabs_;
}

// Asking for the tab already on show does nothing, which ends the loop when a listener to
// tabChosen passes the same tab back here.
void SettingsView::showTab(SettingsTab tab)
{
    if (tabs_->currentIndex() != indexOf(tab))
        tabs_->setCurrentIndex(indexOf(tab));
}

// With no current tab the index is -1; it is raised to 0, so the answer is then the welcome tab.
SettingsTab SettingsView::tab() const
{
    return tabOrder[size_t(std::max(0, tabs_->currentIndex()))];
}

QWidget* SettingsView::page(SettingsTab tab) const
{
    return pages_[size_t(indexOf(tab))];
}

// Safe to call again for the same tab: a filled slot in pages_ returns early, so each page is made
// at most once and keeps its state while other tabs are on show.
void SettingsView::build(int index)
{
    if (index < 0 || pages_[size_t(index)])
        return;
    QWidget* holder = tabs_->widget(index);
    QWidget* page = nullptr;
    switch (tabOrder[size_t(index)]) {
    case SettingsTab::welcome:
        page = new WelcomePage(services_, holder);
        // The request goes through showTab(), so the clipboard page is built and announced just as
        // if its tab had been clicked.
        connect(static_cast<WelcomePage*>(page), &WelcomePage::clipboardSettingsRequested, this,
                [this] { showTab(SettingsTab::clipboard); });
        break;
    case SettingsTab::general:
        page = new GeneralSettingsPage(services_, holder);
        break;
    case SettingsTab::clipboard:
        page = new ClipboardSettingsPage(services_, holder);
        break;
    case SettingsTab::screenshot:
        page = new ScreenshotSettingsPage(services_, holder);
        break;
    case SettingsTab::agents:
        page = new AgentSettingsPage(services_, holder);
        break;
    case SettingsTab::updates:
        page = new UpdateSettingsPage(services_, holder);
        break;
    }
    // The object name is made from the visible title, as in "settingsPage-General", so rewording a
    // title also changes the name that lookups or style rules would need.
    page->setObjectName(QStringLiteral("settingsPage-") + title(tabOrder[size_t(index)]));
    holder->layout()->addWidget(page);
    pages_[size_t(index)] = page;
}

// Covers the window being hidden without a change of tab, which currentChanged would not report.
void SettingsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (services_.recorder)
        services_.recorder->stopRecording();
}

} // namespace pindle
