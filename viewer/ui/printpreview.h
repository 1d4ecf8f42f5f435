// The print preview window THtmlPreview over a PrintLayout, and the preview
// command that records the page range it was left with.
#pragma once

#include <QDialog>
#include <QImage>
#include <functional>
#include <optional>

#include "viewer/core/preview.h"
#include "viewer/core/printlayout.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QToolButton;
class QTextDocument;
class QPageLayout;

namespace viewer {

class THtmlPreview : public QDialog {
    Q_OBJECT
public:
    // layout must outlive the window.
    explicit THtmlPreview(const PrintLayout& layout, QWidget* parent = nullptr);
    ~THtmlPreview() override;

    TPreviewModel& Model() { return model_; }
    // Shows a conversion error of the page edit; the creator routes it to its prompts.
    std::function<void(const QString&)> OnError;

public slots:
    void btnFirstClick();
    void btnPrevClick();
    void btnNextClick();
    void btnLastClick();
    void edtPageChange(const QString& text);
    void BitBtn1Click();
    void ZoomComboChange(int index);
    void RadioButton1Change(bool checked);
    void RadioButton2Change(bool checked);
    void btnPrintClick();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TPaintBox;
    void PaintPage(QPainter& painter, const QRect& clip);
    void SyncFromModel();
    void UpdateScrollRange();
    void Guard(const std::function<void()>& handler);

    const PrintLayout& layout_;
    TPreviewModel model_;
    QImage tileBitmap_;
    bool syncing_ = false;

    QComboBox* ZoomCombo;
    QPushButton* btnClose;
    QPushButton* btnFirst;
    QPushButton* btnPrev;
    QLineEdit* edtPage;
    QLabel* lblMaxPage;
    QPushButton* btnNext;
    QPushButton* btnLast;
    QScrollArea* ScrollBox1;
    QWidget* Canvas;
    QWidget* PaperPanel;
    QWidget* PaintBox1;
    QToolButton* BitBtn1;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QLineEdit* FPage;
    QLineEdit* TPage;
    QPushButton* btnPrint;
};

// How the preview window is shown: modally by the prompts, or driven by a test.
// Returns the window's result (QDialog::Accepted for "Print").
using TShowPreview = std::function<int(THtmlPreview&)>;

// The panel's print preview: without a document the range is -1..-1 and no
// window is shown; otherwise the range of the fields when left with "Print",
// -1..-1 else. A field that is no whole number raises EConvertError with the
// range left at -1.
void RunPrintPreview(const QTextDocument* document, const QPageLayout& pageLayout, int dpi,
                     std::optional<QColor> background, const TShowPreview& show,
                     const std::function<void(const QString&)>& onError = {});

}  // namespace viewer
