#pragma once
#include "core/Gestione.h"
#include "db/Connection.h"
#include "db/RowSet.h"
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <exception>
#include <functional>

class KvaReport;
class TFormKanvatra;

// The production data the article window attaches to its bill of materials
// and the article's small satellites, without widgets: the activities of a
// revision, the program file each machine runs for them, the tools of each
// machine, the label layouts, the pictures and the preformed articles.
namespace produzioneArticolo {

// ---- activities of a revision (both the programs and the tools page) ----
// id_distinta, fase, codice_attivita, nome_attivita, codice_classe_risorsa,
// descrizione_classe_risorsa of the article's revision, by phase; only the
// phases with an activity record and a machine class. A NULL revision lists nothing.
RowSet leggiAttivita(Connection& db, const QString& codiceArticolo, const QVariant& revisione);

// ---- machine programs ----
inline const QString TipoDocumentoProgramma = QStringLiteral("PROGRAMMA MACCHINA");
inline const QString CodiceFileProgramma = QStringLiteral("ALLEGATO ESTERNO");
// The account the program documents are recorded under, whoever uploads them.
inline const QString UtenteTecnicoProgrammi = QStringLiteral("kvaprogrammi");
inline const QString DomandaConfermaProgrammi = QStringLiteral("Confermare le modifiche ai Programmi Macchina?");

// One BOM activity: the key the program and tool rows hang from.
struct AttivitaDistinta {
    int idDistinta = 0;
    int fase = 0;
    QVariant codiceAttivita;
    QString classe;
    bool valida() const { return idDistinta > 0; }
};
AttivitaDistinta attivitaDi(const RowSet& attivita, int riga);

// Every machine of the activity's class with its program for the activity:
// codice_risorsa_tecnologica, codice_classe_risorsa,
// descrizione_risorsa_tecnologica, id_file, nome_file, note, risorsa_default.
RowSet leggiMacchineProgrammi(Connection& db, const AttivitaDistinta& a);
// The documents already used as machine programs (id_file, nome_file), by name.
RowSet leggiFileProgrammi(Connection& db);

// Whether a machine row carries a program.
bool haProgramma(const RowSet& macchine, int riga);
// "Elimina": the row loses its program; its program row goes at the next write.
void togliProgramma(RowSet& macchine, int riga);
// A program chosen for the row (id_file 0 or NULL takes it away).
void impostaProgramma(RowSet& macchine, int riga, const QVariant& idFile, const QString& nomeFile);

// Writes the activity's assignments: a machine with a program gets its row
// (inserted or updated), one without loses it. In the caller's unit of work
// when one is open, else in one of its own.
void SalvaProgrammiMacchina(Connection& db, const AttivitaDistinta& a, const RowSet& macchine);

// The document row of a program file (the size read from the file), under a
// new id of the one attachment counter; raises EKvaError when the file
// cannot be read, before anything is written. Returns the id.
int registraDocumentoProgramma(Connection& db, const QString& percorso);

// What "Assegna da File..." did.
struct EsitoAssegnazione {
    int idFile = 0;
    QString erroreUpload;   // empty when the upload succeeded
};
// The document row and the machine's existing program row pointed at it, in
// one unit of work; then the upload under the id (`invia`, file and id).
// A failed upload keeps both rows and comes back as the esito's text.
EsitoAssegnazione assegnaDaFile(Connection& db, const AttivitaDistinta& a, const QString& macchina,
                                const QString& percorso, const std::function<void(const QString&, int)>& invia);
// Uploads a program file under its id with the data module's FTP settings.
void inviaProgramma(const QString& percorso, int idFile);
// "Non è stato possibile effettuare l'upload del file\rERRORE:..." naming
// server and user, never the password.
QString messaggioUploadFallito(const QString& errore, const QString& server, const QString& utente);

// ---- tools ----
inline const QString ErroreAttrezzaturaGiaAssociata = QStringLiteral("Attenzione: Attrezzatura già associata");
inline const QString DomandaSalvaAttrezzature = QStringLiteral("Attenzione: Salvare le Attrezzature Associate?");
inline const QString DomandaEliminaAttrezzatura = QStringLiteral("Eliminare l'attrezzatura selezionata?");

// The machines of a class: codice_risorsa_tecnologica, descrizione_risorsa_tecnologica.
RowSet leggiMacchineClasse(Connection& db, const QString& classe);
// The tools of one machine for the activity, with descrizione_attrezzatura.
RowSet leggiAttrezzature(Connection& db, const AttivitaDistinta& a, const QString& macchina);
const UpdateSql& sqlAttrezzature();
bool attrezzaturaPresente(const RowSet& attrezzature, const QString& codice);
// A new row of the tool for the machine: one piece per stroke; -1 when the
// machine already has the tool.
int aggiungiAttrezzatura(RowSet& attrezzature, const AttivitaDistinta& a, const QString& macchina,
                         const QString& codice, const QString& descrizione);

// ---- labels ----
inline const QString ErroreEtichettaGiaAssociata = QStringLiteral("Attenzione: Etichetta già associata");
inline const QString DomandaEliminaEtichetta = QStringLiteral("Eliminare abbinamento per l'etichetta selezionata?");
// The label links of the article for one revision (-1: an article without revisions).
RowSet leggiEtichette(Connection& db, const QString& codiceArticolo, int revisione);
const UpdateSql& sqlEtichette();
// A new link, -1 when the article already has that label in the rows.
int aggiungiEtichetta(RowSet& etichette, const QString& codiceArticolo, const QString& nome, int revisione);

// Pending rows still carrying another code (entered before a new article's
// code was typed) take the saved one.
void assegnaCodice(RowSet& righe, const QString& colonna, const QString& codiceArticolo);

// ---- pictures ----
inline const QString FiltroImmaginiApri = QStringLiteral("Immagini JPEG (*.jpg *.jpeg)");
inline const QString FiltroImmaginiSalva = QStringLiteral("Immagini JPG (*.jpg);;Immagini JPEG (*.jpeg)");
inline const QString DomandaEliminaImmagine = QStringLiteral("Sicuro di voler eliminare l'immagine selezionata?");
// codice_articolo, nome_immagine, dati_immagine of the article, by name.
RowSet leggiImmagini(Connection& db, const QString& codiceArticolo);
// The file as JPEG bytes; raises EKvaError when it is no readable picture.
QByteArray jpegDaFile(const QString& percorso);
// Reads the picture, then row and bytes in one unit of work; returns the
// name stored (the file name without folder). Nothing is stored on error.
QString aggiungiImmagine(Connection& db, const QString& codiceArticolo, const QString& percorso);
// A target without extension gets ".jpg"; returns the path written.
QString esportaImmagine(const QByteArray& dati, const QString& percorso);
void eliminaImmagine(Connection& db, const QString& codiceArticolo, const QString& nomeImmagine);

// ---- preforming ----
// codice_articolo_da_preformare, codice_articolo_preformato, descrizione_articolo.
RowSet leggiPreformature(Connection& db, const QString& codiceArticolo);
// The articles a preformed one is chosen from: not obsolete, by code.
RowSet leggiArticoliPreformabili(Connection& db);
const UpdateSql& sqlPreformature();
// Before a row is posted: this article, and the chosen article's description.
void completaPreformatura(RowSet& righe, int riga, const QString& codiceArticolo, const RowSet& articoli);
// Every pending row has a preformed article; raises EKvaValidation otherwise.
void validaPreformature(const RowSet& righe);

// A part of the article's save over one cached row set whose pending rows
// take the saved article code in `colonnaCodice` (empty: none) and are
// written only while `modificata` says so.
gestione::ParteSalvataggio parteRighe(const QString& nome, RowSet* righe, const UpdateSql& sql,
                                      const QString& colonnaCodice, std::function<bool()> modificata);

// The text an error shows (the program's own message, or the library's words).
QString testoErrore(const std::exception& e);

// ---- the work sheet ----
// "Schede Lavorazione": scheda_lavorazione.fr3 with the article row
// (frxDBEtichettaArticolo), the phases (frxDBAttività), the tools of the
// focused phase (frxDBAttrezzature), the program files per machine
// (frxDBRisorse), the company and its logos; page two hidden, printed directly.
void stampaSchedaLavorazione(TFormKanvatra* form, KvaReport& report, RowSet& articolo, RowSet& attivita,
                             RowSet& attrezzature, RowSet& risorse);
// The tools of a phase, every machine (for the work sheet).
RowSet leggiAttrezzatureFase(Connection& db, int idDistinta, int fase);
// The program files of every phase of a revision, per machine (for the work sheet).
RowSet leggiProgrammiDistinta(Connection& db, int idDistinta);

}  // namespace produzioneArticolo
