#pragma once
#include "db/RowSet.h"
#include <QDialog>

class KvaEditData;
class KvaGriglia;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TframeInventarioWizard;

// "Wizard Inventario": defines an inventory on successive pages (type, date,
// code and description; classes, categories, owners, articles, warehouses)
// and writes its header and selection in one unit of work at "&Finish".
// A complete inventory skips the class, category, owner and article pages
// and covers every article of every class that has a material article.
class TFormInventarioWizard : public QDialog {
    Q_OBJECT
public:
    enum Pagina { PaginaInventario, PaginaClassi, PaginaCategorie, PaginaProprietari, PaginaArticoli,
                  PaginaMagazzino, PaginaFine };

    explicit TFormInventarioWizard(QWidget* owner = nullptr);
    ~TFormInventarioWizard() override;

    int PaginaCorrente() const;
    // The buttons' handlers (tests call them).
    void Avanti();
    void Indietro();
    bool Fine();
    void Annulla();
    void rbInventarioCompletoClick();
    void rbInventarioSuddivisoClick();
    void edDataInventarioFocusChanged();

    RowSet& Lista(Pagina p);
    KvaGriglia* Griglia(Pagina p) const;

    QRadioButton* rbInventarioCompleto;
    QRadioButton* rbInventarioSuddiviso;
    KvaEditData* edDataInventario;
    QLineEdit* edCodiceInventario;
    QLineEdit* edDescrizioneInventario;
    QCheckBox* ckSenzaCategoria;
    QLabel* lblTitolo;
    QStackedWidget* pagine;
    TframeInventarioWizard* frameSelezione;
    QPushButton* btnBack;
    QPushButton* btnNext;
    QPushButton* btnFinish;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;

private:
    QWidget* creaPaginaInventario();
    QWidget* creaPaginaLista(Pagina p, const QString& codice, const QString& nome, const QString& didascaliaCodice,
                             const QString& didascaliaNome, const QString& didascaliaSelezione);
    QWidget* creaPaginaFine();
    void entra(int pagina);
    bool paginaAbilitata(int pagina) const;
    bool controllaPrimaPagina();
    void caricaArticoli(bool senzaProprietario);
    void ricalcola(bool daData);
    void aggiornaPulsanti();
    bool completo() const;

    RowSet liste_[PaginaFine];
    KvaGriglia* griglie_[PaginaFine] = {};
    bool chiusuraConfermata_ = false;
};
