#pragma once
#include "core/FrameGestione.h"
#include "db/RowSet.h"
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

class KvaGriglia;
class ListaLookup;
class QLabel;
class QListWidget;
class QToolButton;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// The page "Tabelle" of the company window: the small code tables the other
// windows draw their choices from, one grid rebound to the table chosen in
// the list. Every table keeps its own cached rows, pending until the company
// save writes them in its unit of work; the rules are in TabelleAzienda.h.
class TFrameTabelleAzienda : public QWidget, public FrameGestione {
    Q_OBJECT
public:
    explicit TFrameTabelleAzienda(QWidget* parent = nullptr);
    ~TFrameTabelleAzienda() override;

    void caricaPer(const gestione::ChiaviRecord& chiavi) override;
    bool modificato() const override;
    // Every lookup table, in the order they must be written.
    gestione::ParteSalvataggio parteSalvataggio() override;
    // The profile links of the work types; the host writes them right after
    // the company record.
    gestione::ParteSalvataggio parteLegamiProfili();
    // The day categories, shown also by the calendar page.
    RowSet* categorieGiorni();
    // F5: every table but those kept as loaded.
    void ricarica();

    // The table chosen in the list (-1: none), by index of tabelle_azienda::tabelle().
    void scegliTabella(int indice);
    int tabellaCorrente() const { return corrente_; }
    RowSet& righe(int indice) { return righe_.at(size_t(indice)); }
    // What Insert and the bar's "Aggiungi" do: a new row of the chosen table.
    int aggiungiRiga();
    // The grid navigator's delete: at once, unless the row may not go.
    void eliminaRigaCorrente();
    // A drop on the links grid (tests call it).
    bool rilascioProfili(const PayloadRegistro& payload);
    RowSet* legamiCorrenti() const { return legamiCorrenti_; }

    // Components (objectName as the member unless noted).
    QListWidget* listaTabelle;             // "lbTabelle"
    QLabel* labelTitolo;
    KvaGriglia* gridTabelle;
    TFrameNavBarGriglia* navBarTabelle;
    QWidget* pannelloProfili;
    KvaGriglia* gridProfili;
    TFrameNavBarGriglia* navBarProfili;
    QToolButton* btnRegistroProfili;
    TFrameRegistroSpalla* frameRegistroProfili;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void creaTabelle();
    void creaProfili();
    void costruisciColonne(int indice);
    std::shared_ptr<ListaLookup> lista(int tipo);
    void nuovaRiga(RowSet& rs, int riga);
    void mostraLegami();
    void aggiornaGriglie();
    // Delete on a drop-down cell empties it.
    bool svuotaCellaLista();

    std::vector<RowSet> righe_;
    std::vector<RowSet> scritte_;
    std::vector<int> daConfermare_;
    std::map<int, RowSet> legami_;        // by work type, read when first focused
    RowSet* legamiCorrenti_ = nullptr;
    RowSet legamiVuoti_;
    int corrente_ = -1;
    std::map<int, std::shared_ptr<ListaLookup>> liste_;
};
