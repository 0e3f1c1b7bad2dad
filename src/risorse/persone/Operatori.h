#pragma once
#include "core/Gestione.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include "db/TzMacroQuery.h"
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

class Connection;

// A person as the operators window edits it: the person's row (with the
// study title and the cost centre joined in), the professional profiles
// held, the training received, the access groups, and the photo. Everything
// stays pending until the save writes it in one unit of work.
struct DatiOperatore {
    RowSet operatore;
    RowSet profili;
    RowSet formazione;
    RowSet gruppi;
    QByteArray foto;              // the JPEG bytes shown; empty = no photo
    bool fotoModificata = false;  // chosen or removed since the person was read
    bool cardIllimitata = true;   // "Card Illimitata": no expiry date

    QVariant id() const;
    // The id the person is stored under, as text (empty for a new person).
    QString idSalvato() const;
};

// The rules of the operators window that need no widget.
namespace operatori {

// A person as two stations may hold it.
extern const TipoDocumento TipoOperatore;

// The person's id from its text, as register windows pass keys (empty: none).
QVariant idDaTesto(const QString& testo);

inline const QString MessaggioGruppoPrincipale = QStringLiteral("Attenzione! Selezionare Gruppo Principale");
inline const QString MessaggioUnGruppoPrincipale =
    QStringLiteral("Attenzione! E' possibile selezionare un solo Gruppo Principale");
inline const QString MessaggioCentroDiCosto =
    QStringLiteral("Attenzione! E' obbligatorio inserire un centro di costo");
inline const QString MessaggioDataProfilo =
    QStringLiteral("Indicare la data di inizio di Abilitazione al profilo professionale dell'operatore ");
inline const QString MessaggioCap = QStringLiteral("Valore Cap Errato");
inline const QString MessaggioProfiloAssociato =
    QStringLiteral("Attenzione Profilo Professionale già Associato alla Risorsa Umana");
inline const QString MessaggioFotoGrande = QStringLiteral("Il File ha Dimensioni troppo grandi (>250 Kb)");
inline const QString MessaggioFotoElevata =
    QStringLiteral("Attenzione\rIl File ha Dimensioni elevate (>100 Kb)\rProseguire Comunque?");
inline const QString MessaggioFotoNonValida = QStringLiteral("Il File non contiene un'immagine JPEG valida");
inline const QString MessaggioRimuoviFoto = QStringLiteral("Cancellare la Foto Per l'operatore?");
inline const QString MessaggioApplicaModifiche = QStringLiteral("Applicare le modifiche?");

// "Gruppo " + description + " precedentemente associato".
QString messaggioGruppoAssociato(const QString& descrizione);

// ---- reading ----
RowSet leggiOperatore(Connection& db, const QVariant& id);
RowSet leggiProfili(Connection& db, const QVariant& id);
RowSet leggiAttivitaAbilitate(Connection& db, const QVariant& id);
RowSet leggiFormazione(Connection& db, const QVariant& id);
RowSet leggiGruppi(Connection& db, const QVariant& id);
RowSet leggiStoricoCard(Connection& db, const QVariant& id);

// The person `id` with the lists, the photo and "Card Illimitata".
void carica(Connection& db, DatiOperatore& d, const QVariant& id);
// A new person: the placeholder id, not in service, card not blocked, no
// expiry; empty lists.
void nuovo(Connection& db, DatiOperatore& d);

// The person's row as the prints take it: with the names of the work area
// and of the qualification ("nome_area", "nome_qualifica") of the codes
// shown, saved or not.
RowSet operatoreDaStampare(Connection& db, const RowSet& operatore);

// ---- rules ----
// Exactly five digits; an empty CAP is allowed.
bool capValido(const QString& cap);
// The address without a leading "mailto:" (a pasted link); other cases stay as typed.
QString normalizzaEmail(const QString& email);
// The checks of the save, in order: main group, cost centre, profile start
// dates, CAP (EKvaValidation; nothing written).
void valida(const DatiOperatore& d);
// What the save changes before writing: the e-mail's prefix, the expiry of
// an unlimited card.
void preparaSalvataggio(DatiOperatore& d);
// The next value of id_operatore_seq.
int nuovoId(Connection& db);

// Drops on the lists; false when refused (profile already held, group held
// and not revoked).
bool aggiungiProfilo(DatiOperatore& d, const QVariant& codice, const QVariant& descrizione,
                     const QVariant& mansioni);
bool aggiungiGruppo(DatiOperatore& d, const QVariant& idGruppo, const QVariant& descrizione,
                    const QDateTime& adesso);
// The defaults of a row inserted in the lists through their grids.
void valoriNuovoProfilo(DatiOperatore& d, int riga);
void valoriNuovoGruppo(DatiOperatore& d, int riga);

// ---- photo ----
enum class EsitoDimensioneFoto { Accettata, DaConfermare, Rifiutata };
// Over 250000 bytes refused, over 100000 asked, otherwise taken.
EsitoDimensioneFoto controllaDimensioneFoto(qint64 byte);

// ---- the registry ----
const QStringList& scelteRegistro();
// The registry's fixed condition for the choice of "Operatori/Visitatori"
// and an area ("*" = every area); the area's code is bound.
FrammentoSql condizioneRegistro(const QString& scelta, const QString& area);

// ---- card commands ----
// The number of the programming terminal, 0 when none is set.
int terminaleProgrammazione(Connection& db);
// Param1 of "Progr. Card": "9999" for an unlimited card, else the expiry as
// yyyy, MM and dd joined by `separatore`.
QString scadenzaProgrammazione(bool illimitata, const QDate& scadenza, const QString& separatore);
// Param2: the ids of the access groups in the list's order, joined by "-".
QString gruppiProgrammazione(const RowSet& gruppi);
// The date separator of the user's short date format ("/" when it has none).
QString separatoreDataUtente();
// A card just programmed: taken at once from every other person.
void liberaCard(Connection& db, int idCartaChip, const QVariant& idOperatore);

// ---- save ----
UpdateSql sqlOperatore();
UpdateSql sqlProfili();
UpdateSql sqlFormazione();
UpdateSql sqlGruppi();
// The parts of the save in their order: the person, the photo, the
// profiles, the cost centre, the training, the groups.
QList<gestione::ParteSalvataggio> partiSalvataggio(DatiOperatore& d);
// The key: a new person's id drawn from id_operatore_seq in the save's unit of work.
void impostaChiave(gestione::SalvataggioGestione& s, DatiOperatore& d);
gestione::SalvataggioGestione salvataggio(DatiOperatore& d);

// Deletes the person's row alone (what refers to it is the database's
// business) in the caller's unit of work.
void elimina(UnitOfWork& uow, const QVariant& id);

}  // namespace operatori
