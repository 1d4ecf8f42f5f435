// Every caption fits its control at the window's default size: measured with
// the control's own font against the room its style leaves for the text.
// ctest runs these offscreen and again in a real X window.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "test_window_support.h"
#include "viewer/core/printlayout.h"
#include "viewer/ui/aboutbox.h"
#include "viewer/ui/printpreview.h"

namespace viewer::testing {
namespace {

// The widest line of text in font.
int TextWidth(const QWidget* w, const QString& text) {
    int width = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        width = std::max(width, w->fontMetrics().horizontalAdvance(QString(line).remove(QLatin1Char('&'))));
    return width;
}

// The room a tool button leaves for its caption: its width inside the frame.
int ToolButtonTextRoom(const QToolButton* b) {
    QStyleOption opt;
    opt.initFrom(b);
    return b->width() - 2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, b);
}

// Fails for every tab of tabs whose caption is cut, elided or scrolled out of
// sight within the tab widget's width.
void ExpectTabsVisible(const QTabWidget* tabs) {
    const QTabBar* bar = tabs->tabBar();
    QStyleOption opt;
    opt.initFrom(bar);
    const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &opt, bar);
    for (int i = 0; i < bar->count(); ++i) {
        const QRect r = bar->tabRect(i);
        const QString text = bar->tabText(i);
        EXPECT_GE(r.width(), bar->fontMetrics().horizontalAdvance(text) + space) << text.toStdString();
        EXPECT_GE(r.left(), 0) << text.toStdString();
        EXPECT_LE(bar->mapTo(tabs, r.topRight()).x(), tabs->width() - 1) << text.toStdString();
    }
    for (const QToolButton* scroll : bar->findChildren<QToolButton*>())
        EXPECT_FALSE(scroll->isVisible()) << "the tabs scroll";
}

// The room the style leaves for a button's caption.
int TextRoom(const QAbstractButton* b) {
    if (auto* tool = qobject_cast<const QToolButton*>(b)) return ToolButtonTextRoom(tool);
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(b)) contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(b)) contents = QStyle::SE_RadioButtonContents;
    return b->style()->subElementRect(contents, &opt, b).width();
}

// Every labelled button, check box and label of window shows its whole caption.
void ExpectCaptionsFit(const QWidget* window) {
    for (const QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(window) || b->text().isEmpty()) continue;
        EXPECT_LE(TextWidth(b, b->text()), TextRoom(b))
            << b->objectName().toStdString() << " \"" << b->text().toStdString() << "\"";
    }
    for (const QLabel* l : window->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(window) || l->text().isEmpty() || l->wordWrap()) continue;
        EXPECT_LE(TextWidth(l, l->text()), l->contentsRect().width())
            << l->objectName().toStdString() << " \"" << l->text().toStdString() << "\"";
    }
}

class CaptionFit : public WindowTest {};

TEST_F(CaptionFit, TheSmallFontsOfTheWindowAreApplied) {
    Start();
    EXPECT_EQ(form->PageControl1()->tabBar()->font().pixelSize(), 11);
    EXPECT_EQ(form->TreeView1()->font().pixelSize(), 11);
    EXPECT_EQ(form->SpeedButton5()->font().pixelSize(), 11);
    EXPECT_EQ(form->PageControlHtml()->tabBar()->font().pixelSize(), 11);
    EXPECT_EQ(form->ListBox4()->font().pixelSize(), 10);
}

TEST_F(CaptionFit, ToolbarAndSideTabsShowWholeCaptionsAtTheDefaultSize) {
    Start();
    QCoreApplication::processEvents();
    // At least as wide as the layout gives; wider so that the page keeps its room.
    EXPECT_GE(form->centralWidget()->width(), 591);

    const QToolButton* toolbar[] = {form->SpeedButton1(),  form->SpeedButton3(),  form->SpeedButton4(),
                                    form->SpeedBack(),     form->SpeedForward(),  form->SpeedButton12(),
                                    form->SpeedButton13(), form->SpeedButton8(),  form->SpeedButton2()};
    for (const QToolButton* b : toolbar) {
        EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), ToolButtonTextRoom(b)) << b->text().toStdString();
        EXPECT_GE(b->width(), 58) << b->text().toStdString();
        EXPECT_EQ(b->height(), 54) << b->text().toStdString();
        // Nothing of the bar lies beyond the window's right edge.
        EXPECT_LE(b->mapTo(form.get(), QPoint(b->width() - 1, 0)).x(), form->width() - 1) << b->text().toStdString();
    }
    EXPECT_LE(form->Panel2()->mapTo(form.get(), QPoint(form->Panel2()->width() - 1, 0)).x(), form->width() - 1);

    ExpectTabsVisible(form->PageControl1());
    EXPECT_GE(form->PageControl1()->width(), 208);
    // Every side tab's page shows its captions too.
    for (int i = 0; i < form->PageControl1()->count(); ++i) {
        form->PageControl1()->setCurrentIndex(i);
        QCoreApplication::processEvents();
        ExpectCaptionsFit(form->PageControl1()->currentWidget());
    }
    form->SpeedButton3Click();  // the find bar
    QCoreApplication::processEvents();
    ExpectCaptionsFit(form->PanelFind());
}

TEST_F(CaptionFit, PrintPreviewAndAboutBoxShowWholeCaptions) {
    Start();
    QTextDocument doc;
    doc.setHtml(QStringLiteral("<p>one page</p>"));
    PrintLayout layout(doc, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)),
                       96);
    THtmlPreview preview(layout, form.get());
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    EXPECT_EQ(preview.findChild<QPushButton*>("btnPrint")->font().pixelSize(), 11);
    ExpectCaptionsFit(&preview);
    preview.close();

    TForm2 about(form.get());
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(about.Memo1->font().pixelSize(), 12);
    ExpectCaptionsFit(&about);
}

}  // namespace
}  // namespace viewer::testing
