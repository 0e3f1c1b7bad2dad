#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QAction;
class QActionGroup;
class QComboBox;
class QFontComboBox;
class QTextEdit;
class QToolBar;
class QWidget;

// The rich-text formatting bar of a management form (category
// "Formattazione"): bold, italic, underline, paragraph alignment, bullet
// list, font name, size and colour. Its items are hidden until one of the
// linked editors takes the focus; they then follow that editor's selection
// and apply to it. Moving the focus to the bar itself keeps it; moving it
// anywhere else in the program hides it.
class BarraTesto : public QObject {
    Q_OBJECT
public:
    // How a handler runs (the form's own way of showing errors).
    using Esecutore = std::function<void(const std::function<void()>&)>;

    // Puts the items on `barra`, hidden.
    BarraTesto(QToolBar* barra, Esecutore esegui);

    // Follows the editor's focus.
    void CollegaRichEdit(QTextEdit* edit);
    // Hides the bar, then links every rich-text editor found in `componente`
    // and, at any depth, in what it holds.
    void CollegaRichEditComponenti(QObject* componente);

    // Shows the items for `edit` and reads its selection.
    void CollegaBarraTesto(QTextEdit* edit);
    void NascondiBarraTesto();
    // The items take the state of the linked editor's selection.
    void AggiornaBarraTesto();

    QTextEdit* EditCollegato() const { return edit_; }
    // Every item of the category, in bar order.
    const QList<QAction*>& Voci() const { return voci_; }
    bool Mostrata() const;

    QAction* btnGrassetto;
    QAction* btnCorsivo;
    QAction* btnSottolineato;
    QAction* btnAlignLeft;
    QAction* btnAlignCenter;
    QAction* btnAlignRigth;
    QAction* btnElencoNum;
    QFontComboBox* dxBarFontNameCombo1;
    QComboBox* dxBarCombo1;        // size
    QComboBox* dxBarColorCombo;
    QAction* actFontDialog;        // the font dialog on the selection ("FontDialog")

    // The size combo's entries.
    static const QStringList Dimensioni;

private:
    void creaVoci();
    QAction* voce(const char* nome, const QString& testo, bool spuntabile);
    QAction* aggiungiWidget(QWidget* w);
    void focusCambiato(QWidget* vecchio, QWidget* nuovo);
    bool collegato(QWidget* w) const;
    bool nellaBarra(QWidget* w) const;
    // Runs `f` on the linked editor unless the items are being synchronised.
    void suSelezione(const std::function<void(QTextEdit*)>& f);
    void impostaElenco(bool attivo);
    void applicaAllineamento(QAction* pulsante, Qt::Alignment allineamento);
    void applicaDimensione(const QString& testo);
    void scegliCarattere();
    void tornaAllEditor(QWidget* voce);

    QToolBar* barra_;
    Esecutore esegui_;
    QActionGroup* allineamento_;
    QList<QAction*> voci_;
    QList<QPointer<QTextEdit>> collegati_;
    QPointer<QTextEdit> edit_;
    bool aggiornando_ = false;
};
