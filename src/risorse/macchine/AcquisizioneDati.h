#pragma once
#include "core/Gestione.h"
#include "core/RegistroSpalla.h"
#include "db/RowSet.h"
#include <QString>
#include <QVariant>
#include <map>
#include <memory>

class Connection;

// The configuration of the outside data-acquisition service as the program
// keeps it: the acquisition tags (dati_processo.configurazione_acquisizione)
// and the custom commands per machine (acq.comandi_per_risorsa). The service
// writes the last values of a tag; the program never writes them.
namespace acquisizione {

// ---- The tags of one machine (the machines window's panel) ----

// The tags whose machine is `codice` (none for an empty code).
RowSet leggiTagsRisorsa(Connection& db, const QString& codice);
// Written with `visibile` true for a new tag; found by the name and the
// machine as read.
UpdateSql sqlTagsRisorsa();
// A tag appended for the machine shown; it carries the placeholder, which the
// save replaces by the machine's code. Returns the row.
int aggiungiTagRisorsa(RowSet& tags, const QString& nome);
// The panel's part of the machine's save, under the record key
// "codice_risorsa_tecnologica".
gestione::ParteSalvataggio parteTagsRisorsa(RowSet* tags);

// ---- The configuration window ----

// Every tag of every machine, by machine and name.
RowSet leggiTags(Connection& db);
// Found by the name as read, so a renamed tag is updated in place. The last
// values are the service's and are never written.
UpdateSql sqlTags();
// A blank tag: no alarm, visible.
void nuovoTag(RowSet& tags, int riga);
// What a drop or "Togli Risorsa" / "Togli Procedura" puts in a tag; an empty
// text is "not associated".
void impostaRisorsa(RowSet& tags, int riga, const QVariant& codice);
void impostaProcedura(RowSet& tags, int riga, const QVariant& nome);
// The row of the tag with this name (-1 when there is none).
int rigaTag(const RowSet& tags, const QVariant& nome);

// The machines the commands are kept for.
RowSet leggiRisorse(Connection& db);
RowSet leggiComandi(Connection& db, const QString& risorsa);
// Found by the three values of the key as read.
UpdateSql sqlComandi();
// A command of the machine, sent after asking its value (invio_diretto
// false), with an empty default value.
int aggiungiComando(RowSet& comandi, const QString& risorsa);
// The default value is never NULL: the key of a command never holds one.
void completaComandi(RowSet& comandi);

// The commands of every machine looked at in the window, each read the first
// time and kept with its pending changes until the save or "Annulla", so
// moving to another machine loses nothing.
class ComandiPerRisorsa {
public:
    RowSet* di(Connection& db, const QString& risorsa);
    bool modificati() const;
    // Writes every machine's pending commands in the caller's unit of work.
    void scrivi(Connection& db);
    void conferma();
    void annulla();
    // Forgets every list; the next di() reads again.
    void svuota() { righe_.clear(); }

private:
    std::map<QString, std::unique_ptr<RowSet>> righe_;
};

// The window's two registries, both drag sources for the tags.
DefinizioneRegistro registroProcedure();
DefinizioneRegistro registroRisorse();

// The save of the window: tags, then commands, in one unit of work; the
// caches are confirmed only after the commit, so a failure keeps every
// pending change.
void salva(Connection& db, RowSet& tags, ComandiPerRisorsa& comandi);

}  // namespace acquisizione
