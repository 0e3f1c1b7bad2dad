#pragma once
#include "core/TFormGestione.h"
#include "core/grid/MimeRegistro.h"
#include "db/RowSet.h"
#include "planning/schedulazione/SchedeMacchina.h"
#include "planning/scheduling/FiltroSettimanaRisorse.h"
#include <QDate>

class KvaGriglia;
class ModelloSettimanaRisorse;
class QCheckBox;
class QComboBox;
class QDockWidget;
class QLabel;
class QPushButton;
class VistaSettimanaRisorse;

// "Schedulatore Assistito" of machine cards: one row per machine of a class,
// one column per day of the week, "O" on the days with cards; beside it the
// open tickets with their job order's attribute values and the focused
// ticket's customer-order rows. A ticket dropped on a machine day opens the
// card dialog; the day's cards are listed below the board.
class TFormSchedulatoreRisorseTecnologiche : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormSchedulatoreRisorseTecnologiche(QWidget* owner = nullptr);
    ~TFormSchedulatoreRisorseTecnologiche() override;

    static inline const QString RegistroBolle = QStringLiteral("BolleSchedeMacchina");

    // The card dialog; tests put a stand-in that records its calls.
    using Dialogo = std::function<int(QWidget* owner, const QString& bolla, const QString& risorsa, const QDate& giorno)>;
    void ImpostaDialogo(Dialogo d) { dialogo_ = std::move(d); }

    void ImpostaSettimana(const QDate& data);
    void CaricaRisorse();
    void FiltraBolleRisorse();
    void CaricaBolle();
    void MostraDettaglio(const QString& risorsa, const QDate& giorno);
    void ImpostaClasse(const QString& classe, bool tutte);
    // "FILTRA CLIENTE" with the chosen customer; empty: the filter off.
    void FiltraCliente(const QString& cliente);

    // A ticket dropped on a board cell (other cells are no target).
    bool RilasciaBolla(const QString& bolla, int riga, int colonna);
    void ModificaSchedulazione(int riga, int colonna);
    void RimuoviAllocazione(int riga, int colonna);
    void RimuoviAllocazioneBolla();
    void FiltraQuestaCommessa();
    void RimuoviFiltroCommessa();
    void ApriCommessaSelezionata();
    void SelezionaClasseRisorsaCollegata();
    // " Apri Commessa" and "Chiudi Commessa" on the focused card.
    void ApriCommessa();
    void ChiudiCommessa();

    const QStringList& CodiciAttributi() const { return codiciAttributi_; }
    // The text of attribute column `codice` for ticket row `riga`.
    QString ValoreAttributo(int riga, const QString& codice) const;
    bool BollaVisibile(int riga) const;
    RowSet& Bolle() { return bolle_; }
    RowSet& Dettaglio() { return dettaglio_; }
    RowSet& RigheOrdine() { return righeOrdine_; }
    ModelloSettimanaRisorse* ModelloRisorse() const { return modelloRisorse_; }
    const FiltroSettimanaRisorse& Filtro() const { return filtro_; }

    // Components (objectName in quotes).
    QDockWidget* dpSchedulatore;             // "dpSchedulatoreAssistito"
    QCheckBox* ckMostraTutteClassi;          // "ckMostraTutteClassi"
    QComboBox* cbClasse;                     // "cbClasse"
    QPushButton* btnAggiorna;                // "btnAggiorna"
    QPushButton* btnIndietro;                // "btnIndietro"
    QPushButton* btnAvanti;                  // "btnAvanti"
    QLabel* lblSettimana;                    // "lblSettimana"
    QLabel* lblPeriodo;                      // "lblPeriodo"
    VistaSettimanaRisorse* tvRisorse;        // "tvRisorse"
    QLabel* lblDettaglio;                    // "lblDettaglio"
    QPushButton* btnApriCommessa;            // "btnApriCommessa"
    QPushButton* btnChiudiCommessa;          // "btnChiudiCommessa"
    KvaGriglia* gridDettaglio;               // "gridDettaglio"
    QDockWidget* dpCommesseAttive;           // "dpCommesseAttive"
    QCheckBox* ckFiltraCliente;              // "ckFiltraCliente"
    QComboBox* cbCliente;                    // "cbCliente"
    QPushButton* btnRimuoviFiltroCommessa;   // "btnRimuoviFiltroCommessa"
    KvaGriglia* gridBolle;                   // "gridBolle"
    KvaGriglia* gridOrdini;                  // "gridOrdini"

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void costruisciBoard(QWidget* centro);
    void costruisciBolle();
    void costruisciMenu();
    void aggiornaBoardEBolle();
    void impostaColonneBolle();
    void ricaricaBolleMantenendo(const QString& bolla);
    void bollaCorrenteCambiata(int riga);
    QString bollaCorrente() const;
    int schedaCorrente() const;

    Dialogo dialogo_;
    FiltroSettimanaRisorse filtro_;
    ModelloSettimanaRisorse* modelloRisorse_;
    RowSet classi_, clienti_, bolle_, dettaglio_, righeOrdine_;
    QStringList codiciAttributi_;
    schedeMacchina::ValoriAttributi valori_;
    QString cliente_;
    QString filtroCommessa_;
    QString risorsaDettaglio_;
    QDate giornoDettaglio_;
    QDate oggi_;   // the database's today, read with each load of the board
    QString didascalia_;
    bool inCaricamento_ = false;
    bool bolleCaricate_ = false;
};
