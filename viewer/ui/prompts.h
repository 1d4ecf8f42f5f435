// Everything modal the viewer shows goes through Prompts, so that tests can
// answer from a script. QtPrompts shows real dialogs.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

class QDialog;
class QWidget;

namespace viewer {

enum class MessageKind { Plain, Warning, Error };

class Prompts {
public:
    virtual ~Prompts() = default;

    // A plain message box with OK.
    virtual void ShowMessage(const QString& text) = 0;
    // A warning with an OK button.
    virtual void Warning(const QString& text) = 0;
    // An error with the given caption and a single Cancel button.
    virtual void Error(const QString& caption, const QString& text) = 0;
    // The text of an exception that no handler caught.
    virtual void ExceptionBox(const QString& text) = 0;
    // A question with Yes and No buttons, No the default; true for Yes.
    virtual bool Question(const QString& text) = 0;

    virtual std::optional<QString> OpenFile(const QString& title, const QString& filter) = 0;
    virtual std::optional<QString> SaveFile(const QString& title, const QString& fileName) = 0;
    // The select-directory dialog with this caption and no initial folder.
    virtual std::optional<QString> SelectDirectory(const QString& caption) = 0;
    virtual std::optional<QString> InputQuery(const QString& caption, const QString& prompt,
                                              const QString& value) = 0;
    virtual std::optional<QColor> SelectColor(const QString& title, const QColor& initial) = 0;
    virtual std::optional<QFont> SelectFont(const QString& title, const QFont& initial) = 0;
    // A secondary window: shown modally, answers its result code. The caller
    // owns the dialog and frees it afterwards.
    virtual int ShowModal(QDialog& dialog) = 0;

    void SetParent(QWidget* parent) { parent_ = parent; }

protected:
    QWidget* parent_ = nullptr;
};

class QtPrompts : public Prompts {
public:
    void ShowMessage(const QString& text) override;
    void Warning(const QString& text) override;
    void Error(const QString& caption, const QString& text) override;
    void ExceptionBox(const QString& text) override;
    bool Question(const QString& text) override;
    std::optional<QString> OpenFile(const QString& title, const QString& filter) override;
    std::optional<QString> SaveFile(const QString& title, const QString& fileName) override;
    std::optional<QString> SelectDirectory(const QString& caption) override;
    std::optional<QString> InputQuery(const QString& caption, const QString& prompt, const QString& value) override;
    std::optional<QColor> SelectColor(const QString& title, const QColor& initial) override;
    std::optional<QFont> SelectFont(const QString& title, const QFont& initial) override;
    int ShowModal(QDialog& dialog) override;
};

// Shown for an exception of no known kind.
inline constexpr char SUnknownException[] = "Unknown error.";

}  // namespace viewer
