// The main window's navigation: the side tabs wired to the one place that
// opens what they pick, Home, Previous and Next, each page tab's history with
// Back and Forward, page tabs, and bookmarking the page shown.
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "mainwindow.h"
#include "qtui/stdtext.h"
#include "viewer/ui/pagetabs.h"
#include "viewer/ui/panels.h"
#include "viewer/core/links.h"

namespace viewer {

using qtui::Q;
using qtui::S;

namespace {

// The button runs the menu item's action and follows its enabled state, so
// the button, the item and its key are one command.
void ShareAction(QToolButton* button, QAction* action) {
    QObject::connect(button, &QToolButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::enabledChanged, button, &QWidget::setEnabled);
}

}  // namespace

std::array<TSideTab*, 5> TForm1::SideTabs() const { return {contents_, index_, search_, bookmarks_, history_}; }

void TForm1::SetupNav() {
    ShareAction(SpeedButton4_, MenuItem11_);
    ShareAction(SpeedBack_, MenuItem12_);
    ShareAction(SpeedForward_, MenuItem13_);
    ShareAction(SpeedButton12_, MenuItem29_);
    ShareAction(SpeedButton13_, MenuItem30_);
    ShareAction(SpeedButton8_, MenuItem27_);
    // The page pop-up's items run the shared actions, which do nothing while disabled.
    connect(MenuItem31_, &QAction::triggered, MenuItem12_, &QAction::trigger);
    connect(MenuItem32_, &QAction::triggered, MenuItem13_, &QAction::trigger);
    connect(MenuItem24_, &QAction::triggered, MenuItem29_, &QAction::trigger);
    connect(MenuItem25_, &QAction::triggered, MenuItem30_, &QAction::trigger);
    connect(PopupMenu2_, &QMenu::aboutToShow, this, &TForm1::PopupMenu2Popup);

    // What a tab picks is opened, shown or said in one place.
    for (TSideTab* tab : SideTabs()) {
        tab->SetGuard([this](const std::function<void()>& fn) { Guard(fn); });
        connect(tab, &TSideTab::Step, this, [this](const TPageStep& step) { Guard([&] { ShowPageStep(step); }); });
    }
    connect(search_, &TSearchTab::Failed, this, [this](const QString& message) { prompts_.ExceptionBox(message); });
    // Showing a side-panel tab gives its main control the focus.
    connect(PageControl1_, &QTabWidget::currentChanged, this, [this](int index) {
        if (auto* tab = qobject_cast<TSideTab*>(PageControl1_->widget(index))) tab->TabShown();
    });
    UpdateCommands();
}

void TForm1::UpdateCommands() {
    // Home is possible exactly while the book has a homepage; Previous and
    // Next always are; the history knows whether Back and Forward are.
    MenuItem11_->setEnabled(!HomePage_.empty());
    MenuItem29_->setEnabled(true);
    MenuItem30_->setEnabled(true);
    MenuItem12_->setEnabled(PageHistory_.BackEnabled());
    MenuItem13_->setEnabled(PageHistory_.ForwardEnabled());
    MenuItem31_->setEnabled(PageHistory_.BackEnabled());
    MenuItem32_->setEnabled(PageHistory_.ForwardEnabled());
}

void TForm1::ShowPageStep(const TPageStep& step) {
    switch (step.kind) {
    case TPageStep::Nothing: return;
    case TPageStep::Open: OpenHTMLFile(S(step.link), true, nullptr); return;
    case TPageStep::OpenInNewTab: OpenInNewTab(S(step.link)); return;
    case TPageStep::Message: prompts_.ShowMessage(step.text); return;
    case TPageStep::Status: SetStatus(step.text); return;
    }
}

void TForm1::OpenBookNav() {
    UpdateCommands();
    try {
        bookmarks_->OpenBook(Q(BookFileName_));
    } catch (...) {
        CloseBook();
        throw;
    }
}

// ------------------------------------------------------------ home, page order

void TForm1::SpeedButton4Click() {
    ShowPageStep(HomeStep(Q(HomePage_)));
}

void TForm1::SpeedButton12Click() {
    HtmlPanel* p = ActivePanel();
    ShowPageStep(contents_->PageOrder().Previous(p ? Q(p->CurrentFile()) : QString()));
}

void TForm1::SpeedButton13Click() {
    HtmlPanel* p = ActivePanel();
    ShowPageStep(contents_->PageOrder().Next(p ? Q(p->CurrentFile()) : QString()));
}

// ------------------------------------------------------------ history

void TForm1::MakeHistory(const std::string& link) {
    HtmlPanel* panel = ActivePanel();
    if (!panel) return;
    PageHistory_.MakeHistory(panel->TabHistory(), Q(link));
    history_->Recorded();
    UpdateCommands();
}

void TForm1::SpeedBackClick() { StepHistory(&TPageHistory::Back); }

void TForm1::SpeedForwardClick() { StepHistory(&TPageHistory::Forward); }

void TForm1::StepHistory(QString (TPageHistory::*step)(TTabHistory&)) {
    HtmlPanel* p = ActivePanel();
    if (!p) return;
    const QString link = (PageHistory_.*step)(p->TabHistory());
    UpdateCommands();
    if (!link.isEmpty()) OpenHTMLFile(S(link), false, nullptr);
}

void TForm1::UpdateBackForwardBtn() {
    HtmlPanel* p = ActivePanel();
    if (!p || p->TabHistory().History.isEmpty()) return;
    findBar_->SetPageLink(S(PageHistory_.UpdateBackForwardBtn(p->TabHistory())));
    UpdateCommands();
}

// ------------------------------------------------------------ page tabs

HtmlPanel* TForm1::NewTab() {
    if (PageControlHtml_->isHidden()) MenuItem39Click();
    return PageControlHtml_->NewTab();
}

void TForm1::OpenInNewTab(const std::string& link) { OpenHTMLFile(link, true, NewTab()); }

void TForm1::CloseCurrentTab() {
    if (PageControlHtml_->currentIndex() == 0) {
        // The main tab stays: it forgets its pages instead.
        PageHistory_.ResetTab(HtmlPanel1()->TabHistory());
        UpdateCommands();
        AboutBlankOrStream();
        return;
    }
    if (!PageControlHtml_->CloseCurrentTab()) return;
    // The closed page's title goes with it: the status names the page now shown.
    if (HtmlPanel* p = ActivePanel()) SetStatus(p->Document() ? PageStatus(*p->Document()) : QString());
}

void TForm1::MenuItem41Click() {
    HtmlPanel* p = ActivePanel();
    if (!p) return;
    const QString href = p->HotHref();
    if (href.isEmpty()) return;
    if (IsScriptReference(S(href))) {
        SetStatus(QString::fromLatin1(SScriptsNotRun));
        return;
    }
    // Resolved as a click resolves it; "#name" is this page at that anchor.
    LinkCandidates c = ReferenceCandidates(S(href), p->CurrentFile());
    if (c.inPage && !p->CurrentFile().empty()) {
        const std::string anchor = c.anchor;
        c = PageLinkCandidates(p->CurrentFile());
        for (LinkTry& t : c.tries) t.anchor = anchor;
    }
    OpenCandidates(c, S(href), true, NewTab());
}

void TForm1::MenuItem42Click() {
    // The pop-up belongs to the tree or list that has the focus.
    QWidget* active = focusWidget();
    for (TSideTab* tab : SideTabs())
        if (active && tab->ItemControl() == active) tab->OpenSelected(true);
}

void TForm1::PopupMenu2Popup() { UpdateCommands(); }

void TForm1::PageControlHtmlChange() {
    UpdateBackForwardBtn();
}

// ------------------------------------------------------------ bookmarks

void TForm1::SpeedButton10Click() {
    if (HtmlPanel* p = ActivePanel()) bookmarks_->AddPage(Q(p->CurrentFile()), *contents_);
}

}  // namespace viewer
