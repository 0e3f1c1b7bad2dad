#pragma once
#include "db/RowSet.h"
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class LegameCampi;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TFrameCostiQuantitaArticolo;
class TbtnShortCut;
namespace gestione { struct ParteSalvataggio; }

// The article window's page "Costi": the article's unit cost in four
// versions (standard, forecast, last, actual), each split into raw
// material, labour, fixed and variable overheads and subcontracting, with
// totals; the valuations of the bill of materials ("Aggiorna"); the last
// operation that set the cost, linked to its document; and below, the costs
// per quantity (TFrameCostiQuantitaArticolo, manufactured articles only).
//
// The cost row is edited in the window's cache and written by the article's
// save (parteSalvataggio); the valuations write on the server at once.
// The rules without widgets are in CostiArticolo.h.
class TFrameCostiArticolo : public QWidget {
    Q_OBJECT
public:
    // What the page reads of, and asks of, the article window.
    struct Ospite {
        std::function<QString()> codiceArticolo;
        // The class generates bills of materials.
        std::function<bool()> manufatturato;
        // The revision chosen in the window's header; -1 when none.
        std::function<int()> revisioneSelezionata;
        std::function<bool()> datiModificati;
        // Saves the article as its save button does (raises when refused).
        std::function<void()> salva;
        // Marks the window as having unsaved changes.
        std::function<void()> segnaModificato;
    };

    static const QString ClasseProduzioneArticoli;   // "TFormVisualizzazioneProduzioneArticoli"
    static const QString ClasseCommesse;             // "TFormCommesse"
    static const QString ClasseDDTIngresso;          // "TFormIngressoDDT"

    // The versions (columns) and the lines (rows) of the panel.
    enum Versione { Standard, Previsione, Ultimo, Consuntivo };
    enum Linea { MP, MO, OHFisso, OHVariabile, CL, Totale };

    explicit TFrameCostiArticolo(QWidget* parent = nullptr);
    ~TFrameCostiArticolo() override;
    void impostaOspite(Ospite ospite);

    // The tab came to the front, or the article was saved: the cost row,
    // what may be edited, the warnings; then the costs per quantity.
    void Attiva();
    // CaricaCostiArticolo, the panel for the kind of article, the warnings.
    void ControlloCosti();
    // The cost row of the article and revision; a missing one is added in the
    // cache with economic lot 1 (and the window marked modified).
    void CaricaCostiArticolo();
    void SegnalaCostiPrevisionali();
    // "Aggiorna" under "Standard" / "Previsione".
    void btnValorizzaStandardClick();
    void btnPrevisionaleClick();
    // "Distinta Esploso Costi": values the newest revision, then prints
    // through the BOM frame's StampaEsplosoCosti.
    void StampaEsplosoCosti(QObject* frameDistinta);
    // "Apri" of "Ultima Operazione" and the two shortcuts.
    void ApriProduzioneArticolo();
    void ApriUltimaCommessa();
    void ApriUltimoDDTIngresso();
    // Another article: the row is dropped (nothing is pending then).
    void Chiudi();
    bool Aperto() const { return aperto_; }
    // The revision the row was opened for.
    int Revisione() const { return revisione_; }

    // The part "costi" of the article's save.
    gestione::ParteSalvataggio parteSalvataggio();

    RowSet& Costi() { return costi_; }
    QLineEdit* cella(Versione v, Linea l) const { return celle_[v][l]; }
    QLabel* avviso(Linea l) const { return avvisi_[l]; }

    QPushButton* btnValorizzaStandard;
    QPushButton* btnPrevisionale;
    QGroupBox* gbUltimaOperazione;
    QLineEdit* editDataUltimoCosto;
    QLineEdit* editUltimoDDTIngresso;
    QLineEdit* editUltimaCommessa;
    TbtnShortCut* btnShortCutDDTIngresso;
    TbtnShortCut* btnShortCutCommessa;
    QPushButton* btnApriProduzione;
    TFrameCostiQuantitaArticolo* frameQuantita;

signals:
    // The user changed the cost row.
    void modificato();

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void creaPannello();
    void creaUltimaOperazione();
    void mostra();
    void mostraTotali();
    void applicaTipoArticolo();
    void cellaConfermata();
    // Steps 1 and 2 of a valuation: the save question, the revisions. The
    // revision to value; none to stop.
    std::optional<int> preparaValorizzazione(bool ancheSenzaRevisioni);
    void dopoValorizzazione();
    void rileggiMantenendoLotto();
    int revisioneCorrente() const;

    Ospite ospite_;
    RowSet costi_;
    LegameCampi* legami_;
    std::array<std::array<QLineEdit*, 6>, 4> celle_{};
    std::array<QLabel*, 6> etichetteLinee_{};
    std::array<QLabel*, 4> intestazioni_{};
    std::array<QLabel*, 6> avvisi_{};
    QLabel* labelUgualeConsuntivo;
    QLabel* labelSpiegazioneConsuntivo;
    QLabel* labelSpiegazioneUltimo;
    bool aperto_ = false;
    int revisione_ = 0;
    bool lettura_ = false;
};
