#pragma once
#include "core/Gestione.h"
#include "db/RowSet.h"
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class Connection;
class KvaGriglia;
class LegameCampi;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolBox;
class TFormGraphic;
class TFrameNavBarGriglia;
struct PayloadRegistro;

// The article window's page "Amministrazione/Acquisti": the brands the
// article is bought under, the suppliers that sell it with their price
// breaks (edited in the window's cache, written by the article's save), and,
// read only, the purchase history of a year with its chart and the article's
// consumption.
//
// The rules without widgets are in AcquistiArticolo.h.
class TFrameAcquistiArticolo : public QWidget {
    Q_OBJECT
public:
    static const QString ClasseDDTIngresso;          // "TFormIngressoDDT"
    static const QString RegistroFornitori;          // the registry suppliers are dragged from

    // What the page needs of the article shown by the window.
    struct Articolo {
        std::function<QString()> codice;
        std::function<QString()> descrizione;
        std::function<QVariant()> unitaMisura;
        std::function<QVariant()> unitaMoltiplicatore;
    };

    explicit TFrameAcquistiArticolo(QWidget* parent = nullptr);
    ~TFrameAcquistiArticolo() override;

    void impostaArticolo(Articolo articolo) { articolo_ = std::move(articolo); }
    // Reads the supplier and brand lists again (window creation and refresh).
    void ricaricaElenchi(Connection& db);
    // Opens the article's brands, purchase units, supplier rows and price breaks when they are not open.
    void apri(Connection& db);
    // Drops every row, pending ones included, the history and the consumption (another article is loaded).
    void chiudi();
    bool aperti() const { return aperti_; }
    // "Consumi Espressi in " + the name of the article's unit.
    void impostaUnitaConsumi(const QString& nomeUnita);

    // "Aggiungi" of the supplier grid: a new supplier row, its supply data in front.
    void AggiungiFornitore();
    // A supplier chosen in the "Fornitore" cell of row `riga` (a NULL code empties it).
    void SceltaFornitore(int riga, const QVariant& codiceSoggetto);
    // A brand chosen in the "Marca" cell: the row's price breaks follow it.
    void SceltaMarca(int riga, const QVariant& codiceMarca);
    // A supplier dragged from the window's supplier registry; false when refused.
    bool rilascioFornitore(const PayloadRegistro& payload);
    // Focuses the supplier's row (exact match); false when the article has none.
    bool PosizionaFornitore(const QString& codiceSoggetto);
    // "Mostra": the receipts of the year in edAnnoFiltroAcquisti.
    void MostraStoricoAcquisti();
    // The chart of the loaded history's purchase costs.
    void MostraGraficoAcquisti();
    // The incoming delivery note of history row `riga` in its window.
    void ApriDDTIngresso(int riga);
    // The consumption figures and the months of this year.
    void CalcolaConsumi();

    // The parts "marche", "fornitori", "prezzi_fornitori" of the article's save, in that order.
    QList<gestione::ParteSalvataggio> partiSalvataggio();

    RowSet& Marche() { return marche_; }
    RowSet& Fornitori() { return fornitori_; }
    // The breaks of the focused supplier row; nullptr when none is focused.
    RowSet* PrezziFornitore() const;
    RowSet& StoricoAcquisti() { return storico_; }
    RowSet& Consumi() { return consumi_; }
    RowSet& ConsumoMensile() { return consumoMensile_; }
    // The last chart shown (kept until the next one).
    TFormGraphic* Grafico() const;

    KvaGriglia* gridMarcheArticolo;
    TFrameNavBarGriglia* FrameNavBarMarche;
    KvaGriglia* gridFornitori;                         // "cxGridFornitoriArticolo"
    TFrameNavBarGriglia* FrameNavBarInformazioneFornitori;
    QToolBox* NavBarInfoAcquisti;
    QWidget* nbgInformazioniApprovvigionamento;
    QWidget* nbgListinoFornitore;
    QWidget* nbgStoricoAcquisti;
    KvaGriglia* gridListinoFornitore;                  // the supplier grid's detail
    TFrameNavBarGriglia* FrameNavBarListinoFornitore;
    QSpinBox* edAnnoFiltroAcquisti;
    QPushButton* btnMostraStoricoAcquisti;
    QPushButton* btnMostraGraficoAcquisti;
    QPushButton* btnApriDDTIngresso;
    KvaGriglia* gridStoricoAcquisti;
    QGroupBox* gbConsumi;
    QPushButton* btnCalcolaAndamentoMensileAcquisti;
    QLineEdit* edConsumoSemestrale;
    QLineEdit* edConsumoAnnuale;
    QLineEdit* edConsumoBiennale;
    QList<QLabel*> labelAnniConsumi;                   // the current year minus 1, 2 and 3
    KvaGriglia* gridConsumoMensile;

signals:
    // Every change of a brand, supplier or price row.
    void modificato();

protected:
    // The Delete key on a "Fornitore" cell empties it.
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    QWidget* creaMarche();
    QWidget* creaConsumi();
    QWidget* creaFornitori();
    QWidget* creaInformazioni();
    QWidget* creaListino();
    QWidget* creaStorico();
    void fornitoreCambiato(int riga);
    void datiFornitoriCambiati();
    void allineaPrezziRiga(int riga);
    void mostraConsumi();
    QString codiceArticolo() const;

    Articolo articolo_;
    RowSet marche_;
    RowSet fornitori_;
    RowSet elencoFornitori_;
    RowSet elencoMarche_;
    RowSet unitaAcquisto_;
    RowSet storico_;
    RowSet consumi_;
    RowSet consumoMensile_;
    LegameCampi* legamiInformazioni_;
    QPointer<TFormGraphic> grafico_;
    bool aperti_ = false;
};
