#pragma once
#include "db/RowSet.h"
#include "shopfloor/prelievi/MovimentiInterni.h"
#include <QDialog>
#include <QVariantList>

class KvaGriglia;
class QComboBox;
class QDoubleSpinBox;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// "Movimenti Interni" of a production job order: picks components of a
// phase from a stock store into the phase's store, or returns them. The
// caller creates it, calls ApriPerPrelievo or ApriPerRiversamento with
// [0, job-order code, "P"/"R", ...] (false, with the message shown, for a job
// order whose class has no causal) and runs it modally; Accepted after
// "&Conferma Movimenti". Articles are read from the code field, from a
// double click on the list, or dropped from the side registry of articles
// onto the list; the navigation bar beside the list deletes held rows,
// prints and exports it. Requests are held in the session's scratch table
// (rules: MovimentiInterni.h) until the confirmation writes them in one unit
// of work; a failed confirmation keeps the dialog open with its held rows.
class TFormPrelieviRiversamentiProduzione : public QDialog {
    Q_OBJECT
public:
    explicit TFormPrelieviRiversamentiProduzione(QWidget* owner = nullptr);
    ~TFormPrelieviRiversamentiProduzione() override;

    Q_INVOKABLE bool ApriPerPrelievo(const QVariantList& Parametri);
    Q_INVOKABLE bool ApriPerRiversamento(const QVariantList& Parametri);

    // "Conferma Attività".
    void btnConfermaAttivitaClick();
    // Validating "Bar Code/Cod. Articolo".
    void leggiCodice();
    // "&Inserisci": validates and holds the request.
    void btnInserisciClick();
    // The navigation bar's "Elimina" (and, in the maintenance twin,
    // "Elimina Movimento"): the held rows of the focused list row's article.
    void btnEliminaClick();
    // Rows dropped from the registry of articles: each one read in turn.
    bool RilascioArticoli(const PayloadRegistro& payload);
    // "&Conferma Movimenti".
    void btnConfermaClick();

    QLineEdit* edCausale;
    QLabel* lblDescrizioneCausale;
    QDateTimeEdit* edDataOra;
    QComboBox* lkOperatore;
    QComboBox* lkAttivita;
    QPushButton* btnConfermaAttivita;
    QLineEdit* edCodice;            // "Bar Code/Cod. Articolo"
    QLabel* lblDescrizione;
    QLabel* lblUnita;
    QComboBox* lkRevisione;
    QComboBox* lkMagazzinoDal;      // "Dal Magazzino"
    QComboBox* lkMagazzinoAl;       // "Al Magazzino"
    QDoubleSpinBox* edQuantita;     // "Q.tà"
    QPushButton* btnInserisci;
    QPushButton* btnElimina;
    QPushButton* btnConferma;
    QPushButton* btnAnnulla;
    KvaGriglia* grigliaMovimenti;
    TFrameNavBarGriglia* navBarMovimenti;
    TFrameRegistroSpalla* FrameRegistroSpallaArticoli;

    const RowSet& Lista() const { return lista_; }
    const QString& Causale() const { return causale_; }

protected:
    // The maintenance twin: no activity, stores by the class type.
    TFormPrelieviRiversamentiProduzione(QWidget* owner, bool manutenzione);

private:
    bool apri(const QVariantList& parametri, movimentiInterni::Tipo tipo);
    void caricaElenchi();
    void creaRegistroArticoli();
    void bloccaTestata(bool bloccata);
    void impostaColonne();
    void ricaricaLista();
    bool eseguiProtetto(const std::function<void()>& f);
    // The phase and store of the confirmed activity.
    int fase() const;
    QString magazzinoFase() const;

    QString magazzinoDal() const;
    QString magazzinoAl() const;

    const bool manutenzione_;
    int tipoClasse_ = 0;
    movimentiInterni::Tipo tipo_ = movimentiInterni::Tipo::Prelievo;
    QString commessa_;
    QString causale_;
    QString articolo_;
    bool attivita_ = false;
    bool attivitaConfermata_ = false;
    RowSet attivitaCommessa_;
    RowSet lista_;
};
