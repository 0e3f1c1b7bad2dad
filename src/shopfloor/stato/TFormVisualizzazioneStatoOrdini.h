#pragma once
#include "db/RowSet.h"
#include "shopfloor/stato/TFormStatoBase.h"
#include "shopfloor/stato/statoOrdini.h"

class FiltroPeriodo;
class KvaGriglia;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;

// "Visualizzazione Stato Ordini Clienti": one customer's orders to deliver,
// delivered or all, by order and by article; a load button shows the
// production behind an order, an order article or an article. It only reads.
class TFormVisualizzazioneStatoOrdini : public TFormStatoBase {
    Q_OBJECT
public:
    explicit TFormVisualizzazioneStatoOrdini(QWidget* owner = nullptr);
    ~TFormVisualizzazioneStatoOrdini() override;

    // The customer chosen (empty: none); the lists follow.
    void ImpostaCliente(const QString& codice);
    void ImpostaStato(statoOrdini::StatoOrdini stato);

    // The load buttons: an order ("per Ordini" level 1), an order article
    // (level 2), an article ("per Articoli" level 1), an order of an article (level 2).
    void CaricaOrdine(int riga);
    void CaricaArticoloOrdine(int riga);
    void CaricaArticolo(int riga);
    void CaricaOrdineArticolo(int riga);
    void SvuotaDettagli();
    // "Esegui" of "Dettaglio Commesse" and of "Consegne".
    void EseguiCommesse();
    void EseguiConsegne();
    // Double click on a delivered row.
    void ApriDDT(int riga);

    RowSet& Clienti() { return clienti_; }
    RowSet& Ordini() { return ordini_; }
    RowSet& Articoli2() { return articoli2_; }
    RowSet& Commesse() { return commesse_; }
    RowSet& Consegnati() { return consegnati_; }

    QComboBox* editCliente = nullptr;
    QLineEdit* editNomeCliente = nullptr;
    QRadioButton* rbOrdiniDaEvadere = nullptr;
    QRadioButton* rbOrdiniEvasi = nullptr;
    QRadioButton* rbTuttiGliOrdini = nullptr;
    QTabWidget* pcSelezione = nullptr;
    KvaGriglia* gridArticoli2 = nullptr;   // orders, then delivery dates, as details
    KvaGriglia* gridOrdini = nullptr;      // articles, then delivery dates
    KvaGriglia* gridCommesse = nullptr;    // phases
    KvaGriglia* gridConsegnati = nullptr;
    FiltroPeriodo* filtroCommesse = nullptr;
    FiltroPeriodo* filtroConsegne = nullptr;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void creaTestata(QWidget* parent);
    void creaPerOrdini(QWidget* pagina);
    void creaPerArticoli(QWidget* pagina);
    void creaDettagli();
    void ricaricaSelezione();
    // Job-order condition, then the delivered rows' order and article conditions.
    void CaricaDati(const statoProduzione::Selezione& commesse, const QVariant& ordine, const QString& articolo,
                    const QVariant& revisione, const QString& didascalia);
    void caricaCommesse();
    void caricaConsegnati();
    statoOrdini::StatoOrdini stato() const;
    QString cliente() const;

    RowSet clienti_, ordini_, articoli2_, commesse_, consegnati_;
    statoProduzione::Selezione selezione_;
    QVariant ordineConsegne_, revisioneConsegne_;
    QString articoloConsegne_;
};
