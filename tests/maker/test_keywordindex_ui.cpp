#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTreeWidget>
#include <memory>

#include "maker/ui/indexeditor.h"
#include "maker/ui/unit1.h"
#include "scripted_prompts.h"
#include "test_util.h"

using namespace maker;
using namespace maker::test;

namespace {

using Rows = std::vector<TIndexRow>;

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

Rows Named(std::initializer_list<const char*> keywords) {
    Rows rows;
    for (const char* k : keywords) rows.push_back({k, QString(k) + ".htm"});
    return rows;
}

class IndexEditorTest : public ::testing::Test {
protected:
    void SetUp() override { editor.SortLocale = QLocale(QLocale::English, QLocale::UnitedStates); }

    void SelectRow(int row) {
        editor.StringGrid1->clearSelection();
        editor.StringGrid1->selectRow(row);
    }

    QTemporaryDir dir;
    ScriptedPrompts prompts;
    TForm3Index editor{prompts};
};

TEST_F(IndexEditorTest, LayoutAndTitles) {
    EXPECT_EQ(editor.windowTitle(), "Edit Index");
    EXPECT_EQ(editor.size(), QSize(575, 449));
    EXPECT_EQ(editor.StringGrid1->columnCount(), 2);
    EXPECT_EQ(editor.StringGrid1->horizontalHeaderItem(0)->text(), "Index [Keyword edit]");
    EXPECT_EQ(editor.StringGrid1->horizontalHeaderItem(1)->text(), "File link [Do not edit]");
    EXPECT_EQ(editor.SpinEdit1->value(), 1);
    EXPECT_EQ(editor.SpinEdit1->toolTip(), "Insert this many rows.");
    QStringList menu;
    for (QAction* a : editor.MenuItem1->actions()) menu << a->text() + "|" + a->shortcut().toString();
    EXPECT_EQ(menu, (QStringList{"Quickview|F3", "Save To File|Ctrl+S", "Load From File|", "Use Current Index|",
                                 "Insert Row|Ctrl+R", "Delete Row|Ctrl+D", "Close|"}));
}

TEST_F(IndexEditorTest, InsertBelowTheSelectionOrAtTheEnd) {
    editor.Fill(Named({"a", "b", "c", "d"}));
    editor.SpinEdit1->setValue(3);
    SelectRow(1);
    editor.BitBtn2->click();
    Rows rows = editor.Rows();
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[1].Keyword, "b");
    for (int r : {2, 3, 4}) EXPECT_EQ(rows[static_cast<std::size_t>(r)], TIndexRow{}) << r;
    EXPECT_EQ(rows[5].Keyword, "c");

    editor.StringGrid1->clearSelection();
    editor.SpinEdit1->setValue(1);
    editor.MenuItem5->trigger();
    EXPECT_EQ(editor.Rows().size(), 8u);
    EXPECT_EQ(editor.Rows().back(), TIndexRow{});

    editor.SpinEdit1->setValue(0);
    editor.BitBtn2->click();
    editor.SpinEdit1->setValue(-4);
    editor.BitBtn2->click();
    EXPECT_EQ(editor.Rows().size(), 8u);
}

TEST_F(IndexEditorTest, InsertsManyRowsInOneStepUpToTheGridsBound) {
    editor.Fill(Named({"a", "b"}));
    SelectRow(0);
    editor.SpinEdit1->setValue(100000);
    editor.BitBtn2->click();
    Rows rows = editor.Rows();
    ASSERT_EQ(rows.size(), 100002u);
    EXPECT_EQ(rows.front().Keyword, "a");
    EXPECT_EQ(rows[1], TIndexRow{});
    EXPECT_EQ(rows[100000], TIndexRow{});
    EXPECT_EQ(rows.back().Keyword, "b");
    EXPECT_TRUE(prompts.Boxes().empty());

    // A typo far above what the grid holds is refused with a word, as is one
    // row past the bound; the rows stay as they were.
    for (int n : {999999999, kMaxIndexRows - 100002 + 1}) {
        editor.SpinEdit1->setValue(n);
        editor.BitBtn2->click();
        EXPECT_EQ(editor.StringGrid1->rowCount(), 100002) << n;
    }
    EXPECT_EQ(prompts.Boxes(), (std::vector<QString>{SIndexTooManyRows, SIndexTooManyRows}));
}

TEST_F(IndexEditorTest, DeleteClearsTheSelectionAndDropsEmptyKeywords) {
    editor.Fill({{"a", "a.htm"}, {"", "x.htm"}, {"c", "c.htm"}, {"d", "d.htm"}});
    SelectRow(2);
    editor.BitBtn3->click();
    EXPECT_EQ(editor.Rows(), (Rows{{"a", "a.htm"}, {"d", "d.htm"}}));
    editor.StringGrid1->clearSelection();
    editor.MenuItem6->trigger();
    EXPECT_EQ(editor.Rows().size(), 2u);
}

TEST_F(IndexEditorTest, SortOrdersRowsIgnoringCase) {
    editor.Fill(Named({"beta", "Alpha", "alpha2"}));
    editor.BitBtnSort->click();
    EXPECT_EQ(editor.Rows(), Named({"Alpha", "alpha2", "beta"}));
    editor.Fill(Named({"z"}));
    editor.BitBtnSort->click();
    EXPECT_EQ(editor.Rows(), Named({"z"}));
}

TEST_F(IndexEditorTest, SaveAndLoadTheExchangeFile) {
    editor.Fill({{"one", "one.htm"}, {"", "Intro"}, {"a", "b\tc"}});
    const QString path = dir.filePath("index.txt");
    prompts.Answers.push_back(path);
    editor.MenuItem3->trigger();
    EXPECT_EQ(Read(path), "one\tone.htm\r\n\tIntro\r\na\tb\tc\r\n");
    EXPECT_EQ(prompts.Boxes(),
              std::vector<QString>{"File Saved.\rNote: Name and Link is separated by tab character (#9)"});
    EXPECT_EQ(prompts.Shown[0].Dialog.Title, "Save file as");

    editor.Fill(Named({"x"}));
    prompts.Answers.push_back(path);
    editor.MenuItem7->trigger();
    EXPECT_EQ(prompts.Shown.back().Dialog.Title, "Open existing file");
    EXPECT_EQ(editor.Rows(), (Rows{{"one", "one.htm"}, {"", "Intro"}, {"a", "b\tc"}}));

    // A cancelled dialog changes nothing; a file that cannot be read keeps the rows.
    prompts.Answers.push_back("");
    editor.MenuItem7->trigger();
    prompts.Answers.push_back(dir.filePath("missing.txt"));
    editor.MenuItem7->trigger();
    EXPECT_EQ(prompts.Boxes().back(), "unable to load file");
    EXPECT_EQ(editor.Rows().size(), 3u);
    EXPECT_EQ(prompts.Unexpected, 0);
}

TEST_F(IndexEditorTest, QuickViewOfTextAndPage) {
    WriteFile(dir.path(), "notes.txt", "Raw <b>text</b>\r\nline 2\r\n");
    WriteFile(dir.path(), "sub/page.htm", "<html><body><p>Hello &amp; bye</p></body></html>");
    editor.BaseFolder = dir.path() + "/";
    editor.Fill({{"notes", "notes.txt"}, {"page", "sub\\page.htm"}, {"gone", "gone.htm"}});

    editor.StringGrid1->setCurrentCell(0, 0);
    editor.MenuItem2->trigger();
    EXPECT_EQ(editor.Memo1->toPlainText(), "Raw <b>text</b>\nline 2");
    EXPECT_EQ(editor.Memo1->textCursor().selectionStart(), 1);
    EXPECT_EQ(editor.Memo1->textCursor().selectedText(), "aw");

    editor.StringGrid1->setCurrentCell(1, 1);
    EXPECT_EQ(editor.CurrentRow, 1);
    editor.MenuItem2->trigger();
    EXPECT_EQ(editor.Memo1->toPlainText(), "Hello & bye");
    EXPECT_EQ(editor.Memo1->textCursor().selectionStart(), 0);
    EXPECT_FALSE(editor.Memo1->textCursor().hasSelection());

    editor.StringGrid1->setCurrentCell(2, 0);
    editor.MenuItem2->trigger();
    EXPECT_EQ(editor.Memo1->toPlainText(), "Hello & bye");
    EXPECT_TRUE(prompts.Shown.empty());
}

TEST_F(IndexEditorTest, OkAndCancelSetTheResult) {
    editor.show();
    editor.BitBtn4->click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    editor.show();
    editor.MenuItem8->trigger();
    EXPECT_EQ(editor.result(), QDialog::Rejected);
    editor.show();
    editor.MenuItem4->trigger();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
}

class IndexChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        form = std::make_unique<TForm1>(prompts);
        WriteFile(book.path(), "help/Guide.htm", "<p>guide</p>");
        WriteFile(book.path(), "beta.htm");
        WriteFile(book.path(), "Alpha.txt");
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    void ChooseBook() {
        prompts.Answers.push_back(book.path());
        form->BitBtn1()->click();
        ASSERT_EQ(form->TreeView1()->topLevelItemCount(), 3);
    }

    void Choose(int index) {
        form->ComboBox1()->setCurrentIndex(index);
        emit form->ComboBox1()->activated(index);
    }

    QString Staged(const char* name) const { return form->WorkFolder() + name; }

    TempBase temp;
    QTemporaryDir book;
    ScriptedPrompts prompts;
    std::unique_ptr<TForm1> form;
};

TEST_F(IndexChoiceTest, OkStagesTheRows) {
    ChooseBook();
    prompts.Windows.push_back([this](QDialog& w) {
        auto& editor = dynamic_cast<TForm3Index&>(w);
        EXPECT_EQ(editor.BaseFolder, book.path() + "/");
        EXPECT_EQ(editor.Rows(), (Rows{{"Alpha", "Alpha.txt"}, {"beta", "beta.htm"}, {"Guide", "help\\Guide.htm"}}));
        EXPECT_EQ(editor.StringGrid1->currentRow(), 0);
        editor.StringGrid1->item(1, 0)->setText("Beta pages");
        editor.SpinEdit1->setValue(1);
        editor.StringGrid1->clearSelection();
        editor.BitBtn2->click();
        editor.BitBtn4->click();
        return editor.result();
    });
    Choose(1);
    EXPECT_EQ(form->Settings().IndexKeywords, (QStringList{"Alpha", "Beta pages", "Guide", ""}));
    EXPECT_EQ(form->Settings().IndexLinks, (QStringList{"Alpha.txt", "beta.htm", "help\\Guide.htm", ""}));
    EXPECT_EQ(Read(Staged("index")), "Alpha\r\nBeta pages\r\nGuide\r\n\r\n");
    EXPECT_EQ(Read(Staged("indexlinks")), "Alpha.txt\r\nbeta.htm\r\nhelp\\Guide.htm\r\n\r\n");
    EXPECT_EQ(prompts.Boxes(), std::vector<QString>{"Index is set."});
    EXPECT_EQ(form->ComboBox1()->currentIndex(), 1);
    EXPECT_EQ(form->ComboBox1()->toolTip(), "Index is set.");

    // "No Index" deletes the staged files and keeps the lists.
    Choose(0);
    EXPECT_FALSE(QFile::exists(Staged("index")));
    EXPECT_FALSE(QFile::exists(Staged("indexlinks")));
    EXPECT_EQ(form->Settings().IndexKeywords.size(), 4);
    EXPECT_EQ(form->ComboBox1()->toolTip(), "No Index");
}

TEST_F(IndexChoiceTest, CancelDiscardsTheEarlierIndex) {
    ChooseBook();
    prompts.Windows.push_back([](QDialog& w) {
        dynamic_cast<TForm3Index&>(w).BitBtn4->click();
        return w.result();
    });
    Choose(1);
    ASSERT_TRUE(QFile::exists(Staged("index")));
    prompts.Windows.push_back([](QDialog& w) {
        dynamic_cast<TForm3Index&>(w).BitBtn1->click();
        return w.result();
    });
    Choose(1);
    EXPECT_FALSE(QFile::exists(Staged("index")));
    EXPECT_FALSE(QFile::exists(Staged("indexlinks")));
    EXPECT_TRUE(form->Settings().IndexKeywords.isEmpty());
    EXPECT_TRUE(form->Settings().IndexLinks.isEmpty());
    EXPECT_EQ(form->ComboBox1()->currentIndex(), 0);
    EXPECT_EQ(form->ComboBox1()->toolTip(), "No Index");
}

TEST_F(IndexChoiceTest, AllFoldersGiveEmptyStagedFiles) {
    QTemporaryDir folders;
    MakeFolder(folders.path(), "a/b");
    prompts.Answers.push_back(folders.path());
    form->BitBtn1()->click();
    ASSERT_EQ(form->TreeView1()->topLevelItemCount(), 1);
    prompts.Windows.push_back([](QDialog& w) {
        auto& editor = dynamic_cast<TForm3Index&>(w);
        EXPECT_EQ(editor.StringGrid1->rowCount(), 0);
        editor.BitBtn4->click();
        return w.result();
    });
    Choose(1);
    EXPECT_TRUE(form->Settings().IndexKeywords.isEmpty());
    EXPECT_TRUE(QFile::exists(Staged("index")));
    EXPECT_EQ(Read(Staged("index")), "");
    EXPECT_EQ(Read(Staged("indexlinks")), "");
}

TEST_F(IndexChoiceTest, AFailedStagingShowsTheErrorNotIndexIsSet) {
    ChooseBook();
    MakeFolder(form->WorkFolder(), "indexlinks/busy");
    prompts.Windows.push_back([](QDialog& w) {
        dynamic_cast<TForm3Index&>(w).BitBtn4->click();
        return w.result();
    });
    Choose(1);
    ASSERT_EQ(prompts.Shown.back().Kind, "Error");
    EXPECT_TRUE(prompts.Shown.back().Text.contains("indexlinks"));
    for (const QString& box : prompts.Boxes()) EXPECT_NE(box, "Index is set.");
    EXPECT_NE(form->ComboBox1()->toolTip(), "Index is set.");
    EXPECT_FALSE(QFile::exists(Staged("index")));
}

TEST_F(IndexChoiceTest, EmptyTreeFallsBackToNoIndex) {
    Choose(1);
    EXPECT_EQ(form->ComboBox1()->currentIndex(), 0);
    EXPECT_EQ(form->ComboBox1()->toolTip(), "No Index");
    EXPECT_TRUE(prompts.Shown.empty());
    EXPECT_EQ(prompts.Unexpected, 0);
}

}  // namespace
