#pragma once
#include "db/RowSet.h"
#include "shopfloor/stato/TFormStatoBase.h"
#include "shopfloor/stato/statoProduzione.h"

class FiltroPeriodo;
class KvaGriglia;
class QComboBox;
class QLineEdit;

// "Visualizzazione Stato Produzione Articoli": the articles whose class
// generates a bill of materials with their job orders; a load button of an
// article or a job-order row fills the tabs below with the figures of
// statoProduzione. It only reads.
class TFormVisualizzazioneProduzioneArticoli : public TFormStatoBase {
    Q_OBJECT
public:
    explicit TFormVisualizzazioneProduzioneArticoli(QWidget* owner = nullptr);
    ~TFormVisualizzazioneProduzioneArticoli() override;

    // Element 0 the article code, element 1 a job-order code as a value
    // (blank: every job order of the article).
    void ApriConParametri(const ParametriGestione& Parametri) override;

    void FiltraArticolo(const QString& codice, const QString& commessa);
    // The load buttons of an article row and of a job-order row (of the
    // article row `rigaArticolo`).
    void CaricaArticolo(int riga);
    void CaricaCommessa(int rigaArticolo, int riga);
    // "Esegui" of "Dettagli attività", "Dettagli bolle di lavoro", "Consegne", "Ordini".
    void Esegui(int scheda);

    RowSet& Articoli() { return articoli_; }
    // The job orders under an article row (read when first asked).
    RowSet* CommesseDi(int rigaArticolo);
    const statoProduzione::Selezione& Selezione() const { return selezione_; }

    QComboBox* editArticolo = nullptr;
    QLineEdit* editDescrizioneArticolo = nullptr;
    KvaGriglia* gridArticoli = nullptr;   // job orders as its detail
    KvaGriglia* gridFasi = nullptr;        // machines, then operators, as details
    KvaGriglia* gridBolle = nullptr;       // work records, then log entries
    KvaGriglia* gridOrdini = nullptr;
    KvaGriglia* gridConsegne = nullptr;    // serial numbers
    KvaGriglia* gridCosti = nullptr;
    FiltroPeriodo* filtri[4] = {};         // "Dettagli attività", bolle, "Consegne", "Ordini"

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void creaSelezione(QWidget* parent);
    void creaSchede();
    void caricaDati(bool perCommessa);
    void caricaFasi();
    void caricaBolle();
    void caricaConsegne();
    void caricaOrdini();
    void articoloCambiato(int riga);
    void commessaCambiata();
    void impostaDidascalie(const QString& prefisso, const QString& codice, bool perCommessa);

    RowSet articoli_, fasi_, bolle_, ordini_, consegne_, costi_;
    QString commessaFiltro_;
    statoProduzione::Selezione selezione_;
};
