#pragma once
#include "core/RegistroSpalla.h"
#include "core/grid/MimeRegistro.h"
#include "db/RowSet.h"
#include <QString>
#include <memory>

class Connection;
class ListaLookup;

// A training plan revision as its window edits it: the plan row, its
// courses, and the activities and attendees of one course (the course whose
// details are loaded, a row of `corsi`).
struct DatiPianoFormazione {
    RowSet piano;
    RowSet corsi;
    RowSet attivita;
    RowSet destinatari;
    int corsoDettagli = -1;

    bool modificati() const;
    bool dettagliModificati() const;
};

// The rules of the training plans that need no widget: the registries, the
// latest revision of a year, reading and numbering, the teacher's rule, the
// attendees dropped from the operators, the save, the delete and the new
// revision made by the server.
namespace pianoFormazione {

inline const QString TitoloFinestra = QStringLiteral("Piano Formazione");
inline const QString NomeReportPiano = QStringLiteral("Piano_Formazione_WJX.fr3");
inline const QString NomeReportRegistro = QStringLiteral("Piano_Formazione_Registro.fr3");
inline const QString RegistroOperatori = QStringLiteral("frameRegistroOperatori");

inline const QString MsgAnno = QStringLiteral("Attenzione! Inserire l'Anno");
inline const QString MsgDocente = QStringLiteral("Attenzione! Inserire il Docente");
inline const QString MsgSocieta = QStringLiteral("Attenzione! Inserire la Società");
inline const QString MsgOperatorePresente = QStringLiteral("Attenzione! Operatore già presente");
inline const QString MsgSalvaCorso = QStringLiteral("Salvare i dati Modificati del Corso?");
inline const QString MsgSalvaPiano = QStringLiteral("Salvare i dati Modificati del Piano Formazione?");
inline const QStringList Esiti = {QStringLiteral("INSUFFICENTE"), QStringLiteral("SUFFICENTE"),
                                  QStringLiteral("BUONO")};

// One line per year: its latest revision.
DefinizioneRegistro registroPiani();
// Every revision of a year.
DefinizioneRegistro registroRevisioni(int anno);
// Operators in service.
DefinizioneRegistro registroOperatori();

// The highest revision of the year (-1 without plans).
int ultimaRevisione(Connection& db, int anno);
// Whether the plan shown may be changed: it is its year's latest revision
// (a new plan always is).
bool modificabile(Connection& db, const RowSet& piano);

// Reads a plan with its courses and the details of its first course.
void carica(Connection& db, DatiPianoFormazione& d, const QVariant& idPiano);
// The details of course row `riga` (nothing for -1).
void caricaDettagli(Connection& db, DatiPianoFormazione& d, int riga);
// A new plan: revision 0, id 0, no course.
void nuovo(Connection& db, DatiPianoFormazione& d);
void nuovoCorso(RowSet& corsi, int riga);
void nuovaAttivita(RowSet& attivita, int riga);

// The teacher of an activity: internal (the own company, an operator) or
// external (a firm).
void impostaDocenteInterno(RowSet& attivita, int riga, bool interno, const QString& codiceAzienda);
// Every activity: an internal teacher needs the operator, an external one
// the firm.
void validaAttivita(const RowSet& attivita);

// Appends the dropped operators as attendees; false when the payload is not
// from the operators' registry. `giaPresente` tells an operator already
// enrolled (the first one stops the drop).
struct EsitoRilascio {
    bool accettato = false;
    bool giaPresente = false;
};
EsitoRilascio aggiungiDestinatari(DatiPianoFormazione& d, const PayloadRegistro& payload);

UpdateSql sqlPiano();
UpdateSql sqlCorsi();
UpdateSql sqlAttivita();
UpdateSql sqlDestinatari();

// The save in one unit of work: the plan (numbered from "id_piano_formazione",
// year 0, when 0), the courses (new ones numbered after the highest course of
// the plan), the loaded course's activities renumbered 1..n in grid order and
// its attendees. Returns the plan id. Caches confirmed after the commit;
// numbers given by a failed save are taken back.
int salva(Connection& db, DatiPianoFormazione& d);
// Deletes the plan revision shown (its courses go with it).
void elimina(Connection& db, RowSet& piano);
// The server's new revision of the plan passed.
void revisiona(Connection& db, const QVariant& idPiano);

// Print feeds.
RowSet leggiTestataStampa(Connection& db, const QVariant& idPiano);
RowSet leggiCorsiStampa(Connection& db, const QVariant& idPiano, const QVariant& soloCorso = {});
RowSet leggiAttivitaStampa(Connection& db, const QVariant& idPiano);
RowSet leggiDestinatariStampa(Connection& db, const QVariant& idPiano);

std::shared_ptr<ListaLookup> listaSocieta(Connection& db);
std::shared_ptr<ListaLookup> listaOperatori(Connection& db);

}  // namespace pianoFormazione
