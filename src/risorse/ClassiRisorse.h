#pragma once
#include "core/Gestione.h"
#include "core/RegistroSpalla.h"
#include "db/Connection.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QString>
#include <QVariant>
#include <memory>

// A machine class as its window edits it, and the rules that read and write
// it. No widget here.
struct DatiClasse {
    RowSet classe;     // codice_classe_risorsa, descrizione_classe_risorsa, codice_risorsa_default
    RowSet membri;     // codice_risorsa_tecnologica, codice_classe_risorsa, descrizione_risorsa_tecnologica
    RowSet attivita;   // codice_attivita, codice_classe_risorsa, nome_attivita
    // The machines and activities as read (or last saved): the save writes
    // the links added and removed since.
    std::shared_ptr<QVariantList> membriLetti = std::make_shared<QVariantList>();
    std::shared_ptr<QVariantList> attivitaLette = std::make_shared<QVariantList>();

    // The code typed now; empty without a class row.
    QString codice() const;
    // The code the class is stored under (empty for a new class).
    QString codiceSalvato() const;
    QVariant risorsaDefault() const;
};

namespace classiRisorse {

// A machine class as two stations may hold it.
extern const TipoDocumento TipoClasseRisorsa;

inline const QString MessaggioCodiceMancante = QStringLiteral("Indicare il Codice Risorsa Tecnologica");
inline const QString MessaggioDescrizioneMancante = QStringLiteral("Indicare La Descrizione Risorsa Tecnologica");
inline const QString MessaggioRisorsaPresente =
    QStringLiteral("Attenzione Risorsa Tecnologica già Associata alla Classe");
inline const QString MessaggioAttivitaPresente = QStringLiteral("Attenzione Attività già Associata alla Classe");
inline const QString DomandaEliminaRiga = QStringLiteral("Eliminare la Riga Selezionata?");
inline const QString DomandaEliminaDefault =
    QStringLiteral("Sei sicuro di voler Eliminare la Risorsa Tecnologica di Default associata alla Classe?");

// Written by the old code, so a stored class may take a new code.
UpdateSql sqlClasse();

RowSet leggiClasse(Connection& db, const QString& codice);
RowSet leggiMembri(Connection& db, const QString& codice);
RowSet leggiAttivita(Connection& db, const QString& codice);

// Only the class row (the pages read the lists themselves).
void caricaClasse(Connection& db, DatiClasse& d, const QString& codice);
// The class with its members and activities.
void carica(Connection& db, DatiClasse& d, const QString& codice);
// A new class: one empty row, no members, no activities.
void nuova(Connection& db, DatiClasse& d);
void nuovaClasse(Connection& db, DatiClasse& d);
void ricordaMembriLetti(DatiClasse& d);
void ricordaAttivitaLette(DatiClasse& d);

// Drag and drop: false, and nothing added, when the machine (activity) is
// already listed. The row takes the class's code of the moment; the save
// gives every row the code the class is saved under.
bool aggiungiMembro(DatiClasse& d, const QVariant& codice, const QVariant& descrizione);
bool aggiungiAttivita(DatiClasse& d, const QVariant& codice, const QVariant& nome);

// The member row is the class's default machine.
bool eDefault(const DatiClasse& d, int rigaMembro);
// Removes a member; removing the default machine clears the class's default.
void rimuoviMembro(DatiClasse& d, int rigaMembro);

// The parts of the save, in this order in one unit of work:
// - the class (code and description required);
// - its members, written as the links added and removed since they were
//   read, under the code the class is saved with; the default machine
//   becomes a member when it is not one;
// - its activities, written the same way.
gestione::ParteSalvataggio parteClasse(DatiClasse& d);
gestione::ParteSalvataggio parteMembri(DatiClasse& d);
gestione::ParteSalvataggio parteAttivita(DatiClasse& d);
// The key: the typed code (there is no numbering).
void impostaChiave(gestione::SalvataggioGestione& s, DatiClasse& d);
gestione::SalvataggioGestione salvataggio(DatiClasse& d);

// Deletes the class stored under `codice` in one unit of work; its links go
// with it, and any other reference refuses the delete (the error reaches the
// caller).
void elimina(UnitOfWork& uow, const QString& codice);
void elimina(Connection& db, const QString& codice);

// "Classe Risorsa Tecnologica: <descrizione>".
QString didascalia(const DatiClasse& d);

// The machines' side registry, shared by the windows that drag machines.
DefinizioneRegistro registroRisorseTecnologiche();
// The classes' side registry, shared by the windows that drag classes.
DefinizioneRegistro registroClassiRisorse();

}  // namespace classiRisorse
