#pragma once
#include "core/Gestione.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "db/RowSet.h"
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class Connection;
class KvaGriglia;
class QTabWidget;
class TFrameNavBarGriglia;

// One tab page of a management form: a grid of rows that belong to the
// record shown (the customers of an agent, the revisions of an article),
// declared rather than coded. The page reads its rows for the form's keys,
// fills the defaults of a new record and of a new row, checks and writes
// them as its own part of the form's save, and takes rows dropped on it.
//
//     auto* p = new PaginaGestione(schede, "aree", "Aree Geografiche", "gridAree", "navBarAree");
//     p->colonne({...})
//         .caricatore([](Connection& db, const gestione::ChiaviRecord& k) { return leggiAree(db, k); })
//         .chiave("codice_agente", "codice_agente")
//         .scrittura(sqlAree());
//     registraPagina(p);                        // TFormGestione: joins load and save
//
// A page is read when it is first shown: one that was never looked at is not
// read, and the save leaves it alone. A new record loads every page at once
// (its default rows must be saved even if never shown).
class PaginaGestione : public QWidget {
    Q_OBJECT
public:
    using Caricatore = std::function<RowSet(Connection& db, const gestione::ChiaviRecord& chiavi)>;
    using RigheNuovoRecord = std::function<void(Connection& db, RowSet& righe, const gestione::ChiaviRecord& chiavi)>;
    using ValoriNuovaRiga = std::function<void(RowSet& righe, int riga, const gestione::ChiaviRecord& chiavi)>;
    using FabbricaParte = std::function<gestione::ParteSalvataggio(RowSet* righe)>;

    // A tab of `schede` captioned `titolo`, with a grid (objectName
    // `nomeGriglia`) and, when `nomeBarra` is given, a navigation bar beside
    // it. `nome` names the page's part of the save.
    PaginaGestione(QTabWidget* schede, const QString& nome, const QString& titolo, const QString& nomeGriglia,
                   const QString& nomeBarra = {});
    ~PaginaGestione() override;

    // ---- declaration (each returns the page, to chain) ----
    PaginaGestione& colonne(std::vector<ColonnaGriglia> colonne);
    PaginaGestione& caricatore(Caricatore caricatore);
    // The rows a new record starts with (default bands); without it, none.
    PaginaGestione& righeNuovoRecord(RigheNuovoRecord righe);
    // Defaults of a row added through the grid or the bar; the key columns
    // (chiave) are filled before it.
    PaginaGestione& valoriNuovaRiga(ValoriNuovaRiga valori);
    // A key column of the page's rows and the record's key it takes; a page
    // may declare several (article and revision).
    PaginaGestione& chiave(const QString& colonnaPagina, const QString& chiaveRecord);
    // Written as cached updates with these statements...
    PaginaGestione& scrittura(const UpdateSql& sql);
    // ...or by a part of the page's own (a link set, rows rewritten).
    PaginaGestione& scrittura(FabbricaParte fabbrica);
    // The rows' checks before anything is written; raise EKvaValidation
    // (EValidazioneControllo to name a control).
    PaginaGestione& validazione(std::function<void(const RowSet&)> valida);
    // What deleting the record removes of this page (gestione::eliminazioneSql).
    PaginaGestione& eliminazione(std::function<void(UnitOfWork&, const gestione::ChiaviRecord&)> elimina);
    // Rows dropped on the grid (a registry's payload); the page is read first.
    PaginaGestione& rilascio(std::function<bool(const PayloadRegistro&, int riga)> gestore);
    // After every read (the rows are in righe()).
    PaginaGestione& dopoCaricamento(std::function<void(RowSet&)> azione);
    // Read with the record even when not shown (a page whose rows the header needs).
    PaginaGestione& caricamentoImmediato(bool immediato = true);
    // The rows live in a row set the form's rules own (not copied: the page
    // reads into it and writes from it). It must outlive the page.
    PaginaGestione& usaRowSet(RowSet* righe);

    // ---- run time ----
    // The record with these keys: read now when the page is shown (or
    // immediate), otherwise on its first showing.
    void caricaPer(const gestione::ChiaviRecord& chiavi);
    // A new record: the page's rows for the placeholder keys plus its defaults.
    void nuovoRecord(const gestione::ChiaviRecord& chiavi);
    // Reads the page now if a read is pending.
    void assicuraCaricata();
    bool caricata() const { return caricata_; }
    bool haModifiche() const;
    const gestione::ChiaviRecord& chiavi() const { return chiavi_; }
    // Keys given after a save (the real key in place of the placeholder).
    void aggiornaChiavi(const gestione::ChiaviRecord& chiavi) { chiavi_ = chiavi; }

    RowSet& righe() { return *righe_; }
    KvaGriglia* griglia() const { return griglia_; }
    TFrameNavBarGriglia* barra() const { return barra_; }
    QTabWidget* schede() const { return schede_; }
    const QString& nome() const { return nome_; }

    // The page's part of the form's save: skipped while the page is not read.
    gestione::ParteSalvataggio parteSalvataggio();

signals:
    // The user changed the rows (edit, add, delete, drop).
    void modificata();

protected:
    void showEvent(QShowEvent* evento) override;

private:
    // Reads the page for chiavi_; a new record also gets its starting rows.
    void leggi(bool conRigheNuovoRecord = false);
    Connection& db() const;

    QString nome_;
    QTabWidget* schede_;
    KvaGriglia* griglia_;
    TFrameNavBarGriglia* barra_ = nullptr;
    RowSet proprie_;
    RowSet* righe_ = &proprie_;
    Caricatore caricatore_;
    RigheNuovoRecord righeNuovoRecord_;
    ValoriNuovaRiga valoriNuovaRiga_;
    gestione::ColonneChiave colonneChiave_;
    std::optional<UpdateSql> sql_;
    FabbricaParte fabbricaParte_;
    std::function<void(const RowSet&)> valida_;
    std::function<void(UnitOfWork&, const gestione::ChiaviRecord&)> elimina_;
    std::function<void(RowSet&)> dopoCaricamento_;
    gestione::ChiaviRecord chiavi_;
    bool immediato_ = false;
    bool inAttesa_ = false;
    bool caricata_ = false;
    bool caricando_ = false;
};

namespace gestione {

// The details of a master-detail grid (KvaGriglia::impostaDettaglio): every
// detail row set read so far is written with `sql`, each under its master
// row's key. `colonne` maps a detail column to the master row's column it
// takes; a master key still holding the placeholder takes the record's key
// of the same name, drawn by an earlier part.
ParteSalvataggio parteMasterDettaglio(const QString& nome, KvaGriglia* griglia, const UpdateSql& sql,
                                      const ColonneChiave& colonne);

}  // namespace gestione
