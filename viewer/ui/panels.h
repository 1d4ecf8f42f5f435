// The side panel's five tabs and the find bar: each builds and lays out its
// own controls; the main window wires them to its commands.
#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QToolButton;
class QTreeWidget;

namespace viewer {

// The book's contents tree.
class TContentsTab : public QWidget {
public:
    explicit TContentsTab(QWidget* parent = nullptr);
    QTreeWidget* TreeView1() const { return tree_; }

private:
    QTreeWidget* tree_;
};

// The keyword index: a keyword box above its list.
class TIndexTab : public QWidget {
public:
    explicit TIndexTab(QWidget* parent = nullptr);
    QLineEdit* LabeledEdit1() const { return keyword_; }
    QListWidget* ListBox1() const { return list_; }
    QToolButton* SpeedButton5() const { return display_; }

private:
    QLineEdit* keyword_;
    QListWidget* list_;
    QToolButton* display_;
};

// The full-text search: keyword, options link, results and progress.
class TSearchTab : public QWidget {
public:
    explicit TSearchTab(QWidget* parent = nullptr);
    QLineEdit* LabeledEdit2() const { return keyword_; }
    QToolButton* SpeedButton7() const { return search_; }
    QLabel* Label1() const { return options_; }
    QListWidget* ListBox2() const { return results_; }
    QToolButton* SpeedButton6() const { return display_; }
    QProgressBar* ProgressBar1() const { return progress_; }

private:
    QLineEdit* keyword_;
    QToolButton* search_;
    QLabel* options_;
    QListWidget* results_;
    QToolButton* display_;
    QProgressBar* progress_;
};

class TBookmarksTab : public QWidget {
public:
    explicit TBookmarksTab(QWidget* parent = nullptr);
    QToolButton* SpeedButton10() const { return add_; }
    QToolButton* SpeedButton9() const { return remove_; }
    QListWidget* ListBox3() const { return list_; }
    QToolButton* SpeedButton11() const { return display_; }

private:
    QToolButton* add_;
    QToolButton* remove_;
    QListWidget* list_;
    QToolButton* display_;
};

class THistoryTab : public QWidget {
public:
    explicit THistoryTab(QWidget* parent = nullptr);
    QListWidget* ListBox4() const { return list_; }

private:
    QListWidget* list_;
};

// Find in page, below the pages; hidden until asked for.
class TFindBar : public QWidget {
public:
    explicit TFindBar(QWidget* parent = nullptr);
    QToolButton* Arrow1() const { return close_; }
    QLabel* Label2() const { return hint_; }
    QLabel* Label3() const { return caption_; }
    QLineEdit* LabeledEditFind() const { return text_; }
    QToolButton* SpeedButton14() const { return find_; }
    QCheckBox* CheckBox1() const { return backward_; }

private:
    QToolButton* close_;
    QLabel* hint_;
    QLabel* caption_;
    QLineEdit* text_;
    QToolButton* find_;
    QCheckBox* backward_;
};

// object, named as the tests and the style find it.
template <typename T>
T* Named(T* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// The application font at a pixel size (the side tabs and the find hint use
// the small ones).
QFont PixelFont(int pixels);

}  // namespace viewer
