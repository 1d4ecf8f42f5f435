// TForm1's handlers of the book settings that open another window: the
// homepage picker and start-page generator, the index editor, the about-text
// editor, and the about box.
#include "maker/ui/unit1.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include "maker/core/abouttext.h"
#include "maker/core/homepage.h"
#include "maker/core/keywordindex.h"
#include "maker/ui/aboutbox.h"
#include "maker/ui/abouttext.h"
#include "maker/ui/homepage.h"
#include "maker/ui/indexeditor.h"
#include "maker/ui/startpage.h"

namespace maker {

// An empty tree or the blank entry clears the homepage. An entry at or after HomepageFirstPicked
// picks by offset, so the entry at HomepageFirstPicked + 1 becomes Choose(1). The select and
// make-start-page entries open their own windows.
void TForm1::ComboBox2Change() {
    Run([this] {
        QComboBox* box = ComboBox2_;
        THomepageChoice& homepage = settings_.Homepage;
        box->setToolTip(box->currentText());
        const int choice = box->currentIndex();
        if (TreeView1_->topLevelItemCount() == 0 || choice == HomepageBlank) {
            homepage.ChooseNone();
            ShowHomepageChoice();
            box->setToolTip(QString());
        } else if (choice >= HomepageFirstPicked) {
            homepage.Choose(choice - HomepageFirstPicked);
            ShowHomepageChoice();
            box->setToolTip(box->currentText());
        } else if (choice == HomepageSelect) {
            // The box shows the choice when the picker is gone, whatever happens.
            struct ShowChoice {
                TForm1& Form;
                THomepageChoice& Homepage;
                bool Picked = false;
                ~ShowChoice() {
                    if (!Picked) Homepage.ChooseNone();
                    Form.ShowHomepageChoice();
                    Form.ComboBox2_->setToolTip(Form.ComboBox2_->currentText());
                }
            } show{*this, homepage};
            TForm3SelStart picker(prompts_, this);
            picker.CopyTree(*TreeView1_);
            if (prompts_.ShowWindow(picker) != QDialog::Accepted) return;
            // The position indexes TreeView1_->Links(), so the copied tree must list its items in
            // link order. A negative or too-large position leaves no homepage.
            int k = picker.SelectedPosition();
            const QStringList links = TreeView1_->Links();
            if (k < 0 || k >= links.size()) return;
            homepage.Pick(links[k]);
            show.Picked = true;
        } else if (choice == HomepageMakeStartPage) {
            QString folder = Edit1SelDir_->text();
            // "docs" becomes "docs/"; a folder that already ends with "/" is left as it is.
            if (!folder.endsWith('/')) folder += '/';
            auto showNone = [this] {
                settings_.Homepage.ChooseNone();
                ShowHomepageChoice();
                ComboBox2_->setToolTip(QString());
            };
            {
                TForm5IndexStart generator(prompts_, this);
                generator.LabeledEdit1->setText(folder);
                try {
                    prompts_.ShowWindow(generator);
                } catch (...) {
                    showNone();
                    throw;
                }
            }
            prompts_.Message(this, StartPageUseMessage(folder));
            // The generated start page is not selected; the homepage always returns to none
            // afterwards.
            showNone();
        }
    });
}

void TForm1::ComboBox1Change() {
    Run([this] {
        // The blocker stops ShowIndexChoice from firing currentIndexChanged back into this
        // handler, and the blocking ends when quiet goes out of scope.
        QSignalBlocker quiet(ComboBox1_);
        ComboBox1_->repaint();
        ComboBox1_->setToolTip(ComboBox1_->currentText());
        if (TreeView1_->topLevelItemCount() == 0) {
            settings_.IndexOn = false;
            ShowIndexChoice();
            ComboBox1_->setToolTip(ComboBox1_->currentText());
        }
    });
}

void TForm1::ComboBox1Select() {
    Run([this] {
        QSignalBlocker quiet(ComboBox1_);
        ComboBox1_->setToolTip(ComboBox1_->currentText());
        if (TreeView1_->topLevelItemCount() == 0) {
            settings_.IndexOn = false;
            ShowIndexChoice();
            ComboBox1_->setToolTip(ComboBox1_->currentText());
            return;
        }
        // The "none" entry turns the index off and removes the staged file but keeps the keyword
        // rows.
        if (ComboBox1_->currentIndex() == IndexItemNone) {
            // The rows stay for nothing: a later Set refills from the tree.
            settings_.IndexOn = false;
            RemoveStagedIndex(WorkFolder_);
            return;
        }
        // Any entry other than none or Set leaves the settings as they are.
        if (ComboBox1_->currentIndex() != IndexItemSet) return;

        TForm3Index editor(prompts_, this);
        QString folder = Edit1SelDir_->text();
        if (!folder.endsWith('/')) folder += '/';
        editor.BaseFolder = folder;
        editor.Fill(IndexRowsFromTree(TreeView1_->IndexNodes(), folder, editor.SortLocale));

        if (prompts_.ShowWindow(editor) == QDialog::Accepted) {
            settings_.IndexKeywords.clear();
            settings_.IndexLinks.clear();
            // IndexKeywords and IndexLinks are parallel lists: entry i of both comes from row i of
            // the editor.
            for (const TIndexRow& row : editor.Rows()) {
                settings_.IndexKeywords << row.Keyword;
                settings_.IndexLinks << row.Link;
            }
            settings_.IndexOn = true;
            StageIndex(WorkFolder_, settings_.IndexKeywords, settings_.IndexLinks);
            ComboBox1_->setToolTip(SIndexIsSet);
            prompts_.Message(this, SIndexIsSet);
        } else {
            RemoveStagedIndex(WorkFolder_);
            settings_.ClearIndex();
            ShowIndexChoice();
            ComboBox1_->setToolTip(ComboBox1_->currentText());
        }
    });
}

void TForm1::BitBtn6Click() {
    Run([this] {
        TFormAbout editor(this);
        // A cancelled editor keeps the earlier about text.
        if (prompts_.ShowWindow(editor) != QDialog::Accepted) return;
        settings_.AboutText = MemoLines(editor.Memo1->toPlainText());
        prompts_.Message(this, AboutSavedMessage(settings_.AboutText));
    });
}

void TForm1::Label12Click() {
    Run([this] {
        TForm2 box(this);
        // The about box's result is not used.
        prompts_.ShowWindow(box);
    });
}

}  // namespace maker
