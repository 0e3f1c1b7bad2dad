#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <exception>
#include <functional>

class Connection;

// The feasibility simulation and its confirmation, without widgets. The
// simulated job orders ("F" codes), their BOM copies, the provisional tickets
// and the provisional ticket counter are shared by every workstation, so a
// simulation runs only while its session holds the planning's advisory lock
// (`AcquisisciSimulazione`); the lock is kept until `Rilascia`, or until the
// connection ends.
namespace simulazione {

// The lock key, shared with the detail planning.
inline constexpr qint64 ChiaveBloccoSimulazione = 0x4B56534D;

// The differences between the planning window and the detail planning.
struct Opzioni {
    bool scriviLog = true;
    bool arrotondaUnitaSuperiore = false;   // "Arrotonda all'unità superiore"
    bool leggiPrimoLivello = true;          // "PIANIFICAZIONE" / "PRIMO LIVELLO" applies
    bool modificaDistinta = false;          // commessa_fuori_standard, and the BOM dialog runs
    bool fermaSeDisponibile = true;         // "Ferma se Disponibile"
    QDate dataAvvio;                        // planned start of every job order; invalid = today
    bool magazzinoDallaFasePadre = false;   // sub-assembly warehouse from its parent's phase
    bool legamiPerRigaEdTesta = true;       // a link per line and the head row; else one link per job order
    bool rifRigaPropria = false;            // a split copy's rif_riga is its own number
    bool lottoNonValidato = true;           // lot written with validato false (else the default)
    bool copiaAttributi = true;             // the last line's attributes onto lots and job orders
};

// A line dropped on the frame (quantities positive).
struct RigaSelezionata {
    QString codiceArticolo;
    int revisioneArticolo = 0;
    QDate data;
    QString riferimento;   // the customer order's id, as text
    int numeroRiga = 0;
    Decimal quantita;
    Decimal quantitaPianificata;
};

// The header the lines give: the first line's article, the latest date, the
// sum of planned quantities rounded to a whole number, halves to even.
struct Testata {
    QString codiceArticolo;
    int revisioneArticolo = -1;
    QDate data;
    Decimal quantita;
};
Testata AggiornaTestata(const QList<RigaSelezionata>& righe);
// "Non possono essere pianificati articoli diversi" when the row's article or
// revision differs from the first line's.
void VerificaRigaAggiungibile(const QList<RigaSelezionata>& righe, const QString& articolo, int revisione);

// Unticked: x. Ticked: x truncated, plus one when its first two decimals are
// not both 0 (exact decimal arithmetic).
Decimal ArrotondaQuantita(const Decimal& x, bool arrotonda);

// The open job orders of the article revision, for the running-job-order
// picker.
RowSet CommesseDaAgganciare(Connection& db, const QString& articolo, int revisione);

// "PIANIFICAZIONE" configuration key as a Boolean ("true" in any case or a
// non-zero number).
bool LeggiConfigurazionePianificazione(Connection& db, const QString& chiave);

// The grid's copy of a simulated job order and its tickets, for the date
// propagations of the edits.
struct BollaInGriglia {
    QString codiceBolla;
    QDate inizio, fine;
};
struct CommessaInGriglia {
    QString codiceCommessa;
    QDate avvio, chiusura;
    QList<BollaInGriglia> bolle;
};
void PropagaDataAvvio(QList<CommessaInGriglia>& commesse, const QString& codice, const QDate& a);
void PropagaDataChiusura(QList<CommessaInGriglia>& commesse, const QString& codice, const QDate& a);

struct EsitoCreazione {
    QString esito;    // the planned start as a date, "SEMILAVORATI DISPONIBILI" or "ERRORE Pianificazione"
    QString codice;
    bool pianificata() const { return esito != "SEMILAVORATI DISPONIBILI" && esito != "ERRORE Pianificazione"; }
};

class Simulazione {
public:
    using Log = std::function<void(const QString& testo, int colore)>;
    // The running job order to link (empty: none), asked for every job order.
    using SceltaCommessa = std::function<QString(const QString& articolo, int revisione)>;
    // The BOM dialog, run between units of work.
    using ModificaDistinta = std::function<void(const QString& codiceCommessa)>;

    Simulazione(Connection& db, Opzioni opzioni = {});
    Opzioni& opzioni() { return opzioni_; }

    Log log;
    SceltaCommessa scegliCommessaDaAgganciare;
    ModificaDistinta apriDistintaCommessa;

    // Takes the session's advisory lock; "Simulazione in corso da parte di "
    // + the holder's user when another session holds it.
    void AcquisisciSimulazione();
    bool detieneSimulazione() const { return detiene_; }
    // EliminaCommesseSimulate, then the lock goes; nothing when never held.
    void Rilascia();

    // "Simula Creazione Commesse": the date check ("Data fine produzione
    // precedente alla data attuale", nothing deleted), the lock, the
    // deletion, the simulation. Empty result for a quantity not above 0.
    QString SimulaCreazioneCommesse(const QString& articolo, int revisione, const Decimal& quantita,
                                    const QDate& dataChiusura);
    void EliminaCommesseSimulate();
    QString Simula(const QString& articolo, int revisione, const Decimal& quantita, const QDate& dataChiusura);
    EsitoCreazione CreaCommessaSimulata(const QString& articolo, int revisione, const Decimal& quantita,
                                        const QDate& dataChiusura, int livello, const QString& padre = {});
    void PianificaBolleProvvisorie(const QString& codice, const QString& articolo, const Decimal& quantita,
                                   const QDate& dataChiusura);
    bool VerificaCopertura(const QString& codice, int livello);

    bool confermaAbilitata() const { return confermaAbilitata_; }
    const QList<QPair<QString, int>>& livelliLegami() const { return livelli_; }
    QString ultimoCodice() const { return ultimoCodice_; }

    // Confirmation entry: "GESTIONE MONOCOMMESSA" chooses. One unit of work;
    // an error rolls back and raises EKvaError with the message to show.
    void Conferma(const QList<RigaSelezionata>& righe, const QString& articolo, int revisione);
    // The bodies, inside the caller's unit of work.
    void ConfermaCommesse(const QList<RigaSelezionata>& righe, const QString& articolo, int revisione);
    void ConfermaMonoCommessa(const QList<RigaSelezionata>& righe);
    void DividiRigheParziali(const QList<RigaSelezionata>& righe);

private:
    void aggiungiLog(const QString& testo, int colore = 0);
    QDate dataAvvio() const;
    QString prossimoCodice();
    bool primaCommessaDisponibile();
    int livelloDi(const QString& codiceSimulato) const;
    QString confermaCommesseNonAgganciate(const QList<RigaSelezionata>& righe, int idPpp, bool snInProduzione);
    int creaLotto(const QString& codice, const QDateTime& adesso, const RigaSelezionata& ultima);
    void agganciaCommesseInCorso(const RigaSelezionata& ultima, int idPpp);
    bool staccatiGeneraSn(const QString& codice);
    void eliminaProvvisorieBolle();
    void scriviBolleReali(int anno);

    Connection& db_;
    Opzioni opzioni_;
    bool detiene_ = false;
    bool primoLivello_ = false;
    bool confermaAbilitata_ = false;
    QString ultimoCodice_;
    QList<QPair<QString, int>> livelli_;
};

// The confirmation's error message: the four "duplicate" lines naming the
// fiscal year, else "ERRORE: " + the error text.
QString MessaggioErroreConferma(const QString& errore, int annoEsercizio);
// The same for the error raised: a deadlock reads as another station saving
// at the same moment, not as the server's words.
QString MessaggioErroreConferma(const std::exception& e, int annoEsercizio);

}  // namespace simulazione
