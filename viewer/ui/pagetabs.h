// The page area PageControlHtml: the main tab TabSheet5 with HtmlPanel1,
// which is never closed, and the tabs opened beside it, each with a panel.
#pragma once

#include <QString>
#include <QTabWidget>
#include <functional>

#include "viewer/ui/htmlpanel.h"

namespace viewer {

class TPageTabs : public QTabWidget {
public:
    // wire is run on every panel made, HtmlPanel1 first.
    TPageTabs(QWidget* parent, std::function<void(HtmlPanel*)> wire);

    QWidget* TabSheet5() const { return TabSheet5_; }
    HtmlPanel* HtmlPanel1() const { return HtmlPanel1_; }
    // The panel of the current tab; null for none.
    HtmlPanel* ActivePanel() const;

    // A tab after the last, made the current one, with nothing loaded.
    HtmlPanel* NewTab();
    // Closes the current tab but the main one; false when the main one is
    // current (or no tab is).
    bool CloseCurrentTab();
    // Every tab but the main one, from the last; the main one becomes current.
    void CloseOpenedTabs();
    // Every tab, from the last: the window is going.
    void CloseAll();

    // A tab's caption as the page gives it, line ends kept; the tab shows it without them.
    void SetTabCaption(HtmlPanel* panel, const QString& caption);
    QString TabCaption(HtmlPanel* panel) const;

private:
    void RemoveTab(int index);

    std::function<void(HtmlPanel*)> wire_;
    QWidget* TabSheet5_;
    HtmlPanel* HtmlPanel1_;
};

}  // namespace viewer
