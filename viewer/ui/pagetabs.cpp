/*
 * Builds the page tab area: one main sheet made by the constructor and further sheets made by
 * NewTab, each with a single HtmlPanel filling it that is handed to the wire callback once. Tabs
 * are removed at the current index or from the end, and removing one deletes its sheet and the
 * panel with it. Each tab keeps the caption it was given as tab data and shows a cleaned form of
 * it as its text, so TabCaption returns what SetTabCaption got.
 */
#include "viewer/ui/pagetabs.h"

#include <QTabBar>
#include <QVBoxLayout>

#include "viewer/core/caption.h"
#include "viewer/ui/panels.h"

namespace viewer {

namespace {

// A tab's sheet with its panel filling it.
HtmlPanel* AddPanel(QWidget* sheet) {
    auto* layout = new QVBoxLayout(sheet);
    // No margins: the panel fills the whole sheet.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new HtmlPanel(sheet);
    layout->addWidget(panel);
    return panel;
}

}  // namespace

TPageTabs::TPageTabs(QWidget* parent, std::function<void(HtmlPanel*)> wire)
    : QTabWidget(parent), wire_(std::move(wire)) {
    setObjectName(QStringLiteral("PageControlHtml"));
    setFont(PixelFont(11));
    TabSheet5_ = Named(new QWidget, "TabSheet5");
    HtmlPanel1_ = Named(AddPanel(TabSheet5_), "HtmlPanel1");
    addTab(TabSheet5_, QStringLiteral("MainViewer"));
    wire_(HtmlPanel1_);
}

HtmlPanel* TPageTabs::ActivePanel() const {
    QWidget* sheet = currentWidget();
    if (!sheet) return nullptr;
    // Only a direct child of the sheet is looked for, which is where AddPanel puts the panel.
    return sheet->findChild<HtmlPanel*>(QString(), Qt::FindDirectChildrenOnly);
}

HtmlPanel* TPageTabs::NewTab() {
    // Numbered from the count before the tab is added: with only the main tab, count() is 1 and
    // the first new sheet is "Tabsheet0".
    const QString number = QString::number(count() - 1);
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("Tabsheet") + number);
    HtmlPanel* panel = AddPanel(sheet);
    panel->setObjectName(QStringLiteral("HTMLPanel") + number);
    wire_(panel);
    addTab(sheet, sheet->objectName());
    setCurrentWidget(sheet);
    return panel;
}

bool TPageTabs::CloseCurrentTab() {
    const int index = currentIndex();
    // Index 0 is the main tab and -1 means no tab: neither is closed.
    if (index <= 0) return false;
    RemoveTab(index);
    return true;
}

void TPageTabs::CloseOpenedTabs() {
    while (count() > 1) RemoveTab(count() - 1);
}

void TPageTabs::CloseAll() {
    while (count() > 0) RemoveTab(count() - 1);
}

void TPageTabs::RemoveTab(int index) {
    // The panel goes with its sheet.
    QWidget* sheet = widget(index);
    removeTab(index);
    // removeTab only takes the sheet out of the widget; deleting it frees the sheet and its panel.
    delete sheet;
}

void TPageTabs::SetTabCaption(HtmlPanel* panel, const QString& caption) {
    if (!panel) return;
    int i = indexOf(panel->parentWidget());
    if (i < 0) return;
    setTabText(i, LiteralMnemonicText(ShownCaption(caption)));
    // The raw caption is kept beside the shown text, so TabCaption gives it back with its line
    // ends.
    tabBar()->setTabData(i, caption);
}

QString TPageTabs::TabCaption(HtmlPanel* panel) const {
    if (!panel) return {};
    int i = indexOf(panel->parentWidget());
    if (i < 0) return {};
    const QVariant caption = tabBar()->tabData(i);
    // A tab never given a caption, such as the main one or a new one, answers with its shown text.
    return caption.isValid() ? caption.toString() : tabText(i);
}

}  // namespace viewer
