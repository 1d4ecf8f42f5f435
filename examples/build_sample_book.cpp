// build-sample-book SOURCE BOOK [--title TEXT] [--homepage LINK] [--index FILE] [--about FILE]
//
// Makes a book from a folder by driving the maker's own window without
// showing it, with the answers a user would give: choose the folder, type the
// title, pick the homepage in the picker, load an index exchange file into the
// index editor, type the about text, then Make.
//
// Without options the book's settings come from files beside the folder,
// each optional: SOURCE.title (first line), SOURCE.index (an index exchange
// file) and SOURCE.about; the homepage is "index.html" when the folder has
// one. scripts/run makes the sample book this way. The homepage LINK is a
// path below SOURCE, with "/" or "\". Exits non-zero, saying why, when a
// setting cannot be taken, the build fails or SIGTERM, SIGHUP or SIGINT
// stops it.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "container/hhfs.h"
#include "maker/core/homepage.h"
#include "maker/core/keywordindex.h"
#include "maker/ui/abouttext.h"
#include "maker/ui/homepage.h"
#include "maker/ui/indexeditor.h"
#include "maker/ui/prompts.h"
#include "maker/ui/unit1.h"
#include "qtui/signalend.h"

namespace {

struct Settings {
    QString source, book;
    QString title;
    QString homepage;  // NodeLink; empty for none
    QString indexFile;
    std::optional<QString> about;
};

void Fail(const QString& text) { std::fprintf(stderr, "build-sample-book: %s\n", text.toLocal8Bit().constData()); }

std::optional<QString> ReadText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(f.readAll()).replace("\r\n", "\n").trimmed();
}

// The answers of the user: the folder and book paths, the homepage picked in
// the picker, the exchange file loaded in the index editor, the about text
// typed into its editor. Every box is reported on stderr.
class FixedAnswers : public maker::Prompts {
public:
    FixedAnswers(const Settings& settings, maker::TForm1*& form) : s_(settings), form_(form) {}
    bool failed = false;
    bool indexNotLoaded = false;

    void Message(QWidget*, const QString& text) override {
        if (text == QLatin1String(maker::SUnableToLoadFile)) indexNotLoaded = true;
        Report("", text);
    }
    void Warning(QWidget*, const QString& text) override { Report("warning: ", text); }
    void Error(QWidget*, const QString& text) override {
        failed = true;
        Report("error: ", text);
    }
    bool Question(QWidget*, const QString&) override { return false; }
    bool InputQuery(QWidget*, const QString&, const QString&, QString&) override { return false; }
    QString OpenFile(QWidget*, const maker::TFileDialogSpec&) override { return s_.indexFile; }
    QString SaveFile(QWidget*, const maker::TFileDialogSpec&) override { return s_.book; }
    QString OpenPicture(QWidget*, const maker::TFileDialogSpec&) override { return {}; }
    QString SelectFolder(QWidget*, const QString&, const QString&) override { return s_.source; }

    int ShowWindow(QDialog& window) override {
        if (auto* picker = qobject_cast<maker::TForm3SelStart*>(&window)) return PickHomepage(*picker);
        if (auto* editor = qobject_cast<maker::TForm3Index*>(&window)) {
            editor->MenuItem7Click();
            // The editor keeps the tree's rows when the file cannot be loaded.
            if (indexNotLoaded) editor->BitBtn1Click();
            else editor->BitBtn4Click();
            return editor->result();
        }
        if (auto* about = qobject_cast<maker::TFormAbout*>(&window)) {
            about->Memo1->setPlainText(s_.about.value_or(QString()));
            about->BitBtn1Click();
            return about->result();
        }
        return QDialog::Rejected;
    }

private:
    // Selects the picker's node at the position of the main tree's node
    // whose link is the homepage, then presses Select.
    int PickHomepage(maker::TForm3SelStart& picker) {
        std::vector<QTreeWidgetItem*> nodes = maker::PreOrderNodes(*form_->TreeView1());
        std::vector<QTreeWidgetItem*> copies = maker::PreOrderNodes(*picker.TreeView1);
        for (std::size_t k = 0; k < nodes.size() && k < copies.size(); ++k) {
            if (QString::fromUtf8(maker::TContentsTree::NodeLink(nodes[k])) != s_.homepage) continue;
            picker.TreeView1->setCurrentItem(copies[k]);
            picker.BitBtn1Click();
            return picker.result();
        }
        return QDialog::Rejected;
    }

    static void Report(const char* kind, const QString& text) {
        std::fprintf(stderr, "%s%s\n", kind, qtui::DisplayText(text).toLocal8Bit().constData());
    }

    const Settings& s_;
    maker::TForm1*& form_;
};

std::optional<Settings> ParseArguments(const QStringList& args) {
    if (args.size() < 3) return std::nullopt;
    Settings s;
    s.source = QFileInfo(args[1]).absoluteFilePath();
    // Tab completion ends a folder with "/"; the files beside it are the same.
    while (s.source.size() > 1 && s.source.endsWith('/')) s.source.chop(1);
    s.book = QFileInfo(args[2]).absoluteFilePath();
    if (s.source != "/") {
        const QString beside = s.source;
        if (auto title = ReadText(beside + ".title")) s.title = title->section('\n', 0, 0);
        if (QFileInfo(beside + ".index").isFile()) s.indexFile = beside + ".index";
        s.about = ReadText(beside + ".about");
    }
    if (QFileInfo(s.source + "/index.html").isFile()) s.homepage = "index.html";
    for (int i = 3; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return std::nullopt;
        const QString& value = args[i + 1];
        if (args[i] == "--title") {
            s.title = value;
        } else if (args[i] == "--homepage") {
            s.homepage = QString(value).replace('/', '\\');
        } else if (args[i] == "--index") {
            s.indexFile = QFileInfo(value).absoluteFilePath();
        } else if (args[i] == "--about") {
            s.about = ReadText(value);
            if (!s.about) {
                Fail("cannot read " + value);
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    return s;
}

// Drives the window; false when a step did not take, with the reason on stderr.
bool MakeBook(const Settings& s, FixedAnswers& answers, maker::TForm1& form) {
    form.BitBtn1Click();
    if (form.TreeView1()->topLevelItemCount() == 0) {
        Fail("no pages in " + s.source);
        return false;
    }
    form.Edit2()->setText(s.title);

    if (!s.homepage.isEmpty()) {
        form.ComboBox2()->setCurrentIndex(maker::HomepageSelect);
        form.ComboBox2Change();
        const QString* homepage = form.Settings().Homepage.Link();
        if (!homepage || *homepage != s.homepage) {
            Fail("the homepage " + s.homepage + " is not in the contents tree");
            return false;
        }
    }
    if (!s.indexFile.isEmpty()) {
        form.ComboBox1()->setCurrentIndex(1);
        form.ComboBox1Select();
        if (answers.indexNotLoaded) {
            Fail("cannot load the index file " + s.indexFile);
            return false;
        }
        if (!form.Settings().IndexOn || form.Settings().IndexKeywords.isEmpty()) {
            Fail("no keyword index from " + s.indexFile);
            return false;
        }
    }
    if (s.about) {
        form.BitBtn6Click();
        if (form.Settings().AboutText.join('\n').trimmed() != *s.about) {
            Fail("the about text was not taken");
            return false;
        }
    }

    if (qtui::TSignalEnd::Came()) return false;
    form.Button1Click();
    if (!form.Build()) return false;
    // The worker waits on the GUI thread for every progress report: serve it
    // as soon as it is posted, and stop once the build has been torn down
    // or a signal has stopped it.
    QEventLoop loop;
    QObject::connect(form.Build(), &QObject::destroyed, &loop, &QEventLoop::quit);
    if (qtui::TSignalEnd::Came()) form.EndBySignal();
    else loop.exec();
    return !answers.failed && !qtui::TSignalEnd::Came();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    hhfs::HHFS_Initialize();
    int rc = 0;
    {
        QApplication app(argc, argv);
        std::optional<Settings> settings = ParseArguments(QCoreApplication::arguments());
        if (!settings) {
            std::fprintf(stderr,
                         "usage: build-sample-book SOURCE BOOK [--title TEXT] [--homepage LINK] [--index FILE] "
                         "[--about FILE]\n");
            rc = 2;
        } else {
            maker::TForm1* formPointer = nullptr;
            FixedAnswers answers(*settings, formPointer);
            std::unique_ptr<maker::TForm1> form;
            // As the maker's window on a signal: the build stops, the earlier
            // book stays, and the window's clean-up removes the rest. Alive
            // until the window is gone.
            qtui::TSignalEnd ending([&form] {
                if (form) form->EndBySignal();
                QCoreApplication::exit(1);
            });
            form = std::make_unique<maker::TForm1>(answers);
            formPointer = form.get();
            rc = MakeBook(*settings, answers, *form) ? 0 : 1;
            form.reset();
            if (qtui::TSignalEnd::Came()) Fail("stopped by a signal; the earlier book is kept");
        }
    }
    hhfs::HHFS_Finalize();
    return rc;
}
