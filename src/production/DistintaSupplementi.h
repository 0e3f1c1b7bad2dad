#pragma once
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

// The data kept beside a bill of materials' tree, without widgets:
// alternative articles of the components, work categories and process-data
// links of the phases (loaded with the tree, written by the BOM save inside
// the host's unit of work); preforming of a component and the raw-material
// costs of the detail article (written at once, in units of work of their
// own); the assembly cost of a phase and "Assegna in Distinta".
namespace supplementiDistinta {

// Which BOM: kind 0 an article revision (id_distinta; 0 while it has no
// distinta_base row), kind 1 a job order (codice_commessa).
struct ChiaveDistinta {
    int tipo = 0;
    int idDistinta = 0;
    QString codiceCommessa;

    static ChiaveDistinta articolo(int idDistinta) { return {0, idDistinta, {}}; }
    static ChiaveDistinta commessa(const QString& codice) { return {1, 0, codice}; }
    // Nothing to read or write: an article revision without BOM, a job order without code.
    bool vuota() const { return tipo == 0 ? idDistinta <= 0 : codiceCommessa.isEmpty(); }
};

// The tree node that has the focus, as the side panel's widgets need it:
// tipo 0 root, 1 phase, 2 component; fase null on the root.
struct NodoDistinta {
    int tipo = 0;
    std::optional<int> fase;
    QString codice;             // activity code (phase) or article code (component)
    int revisione = -1;         // component revision, -1 when none
    QVariant quantita;          // the component's quantity per unit of the parent
};

// One row of the alternatives' memory table (mdArticoliAlternativi).
struct ArticoloAlternativo {
    int fase = 0;
    QString codiceArticolo;
    int revisioneArticolo = -1;
    QString codiceArticoloAlternativo;
    int revisioneArticoloAlternativo = -1;
    QVariant quantita;          // Decimal, or null
    QString descrizione;        // of the alternative, shown only
};

// One row of the process-data memory table (mtDatiProcessoAssociati).
struct DatoProcessoFase {
    int fase = 0;
    QString codiceInfo;
};

// The frame's memory of the four kinds of data of the bound BOM. One object
// per frame, shared by its widgets (TFrameAlternativiDistinta,
// TFrameCategorieLavoroDistinta, TFrameDatiProcessoDistinta).
class SupplementiDistinta {
public:
    // Reads alternatives, work categories and process-data links of the key,
    // replacing what was held (an empty key empties them); called at the end
    // of every CaricaDistinta. Also reads the process-data catalogue.
    void Carica(Connection& db, const ChiaveDistinta& chiave);
    void Svuota();
    const ChiaveDistinta& Chiave() const { return chiave_; }

    // ---- writing, inside the host's unit of work ----
    // Step 5 of both saves: the pending work-category rows (inserted, changed
    // tempo_standard, deleted) of `chiave`'s table. New rows take the key
    // given here, so a revision created by the same save gets its rows.
    void SalvaCategorie(Connection& db, const ChiaveDistinta& chiave);
    // After the kind's save (phase and component rows written again): every
    // process-data link and every alternative held, for the phases and
    // components that the saved BOM has in the database now (the others
    // would hang on nothing); rows the tables already hold are left alone.
    void SalvaDatiProcessoEAlternativi(Connection& db, const ChiaveDistinta& chiave);
    // After the host's commit: the work-category rows become plain rows.
    void ConfermaSalvataggio();
    // After the host's rollback: nothing to undo (the memory keeps the
    // user's changes, which the next save writes); kept for symmetry.
    void AnnullaSalvataggio() {}

    // ---- alternatives ----
    const std::vector<ArticoloAlternativo>& Alternativi() const { return alternativi_; }
    // Indexes into Alternativi() of one component (phase + article code).
    std::vector<int> AlternativiDi(int fase, const QString& codiceArticolo) const;
    // Adds an alternative of the component; false (and nothing added) when
    // the component already lists that alternative article.
    bool AggiungiAlternativo(const NodoDistinta& componente, const QString& codiceAlternativo,
                             int revisioneAlternativo, const QString& descrizione);
    void EliminaAlternativo(int indice);
    void ImpostaQuantitaAlternativo(int indice, const QVariant& quantita);

    // ---- work categories: cached rows of categorie_lavorazioni_x_distinta / _x_commessa
    // columns: id_distinta or codice_commessa, tipologia_lavorazione,
    // nome_tipologia, tempo_standard, um ("MIN").
    RowSet& Categorie() { return categorie_; }
    // A typology dropped from the registry: a new row with tempo_standard 0.
    int AggiungiCategoria(int tipologia, const QString& nomeTipologia);

    // ---- process data ----
    const std::vector<DatoProcessoFase>& DatiProcesso() const { return datiProcesso_; }
    // The catalogue (info_dati_processo: codice_info, descrizione_info, flag_persistente).
    const RowSet& CatalogoInfo() const { return catalogoInfo_; }
    std::vector<int> DatiProcessoDi(int fase) const;
    // Adds a link at the phase; false when the phase already has it.
    bool AggiungiDatoProcesso(int fase, const QString& codiceInfo);
    void ImpostaCodiceInfo(int indice, const QString& codiceInfo);
    void EliminaDatoProcesso(int indice);
    // The tree's richiede_info: the phase has at least one link.
    bool RichiedeInfo(int fase) const;

    // The renumbering of a phase in the tree (RinumeraFase) carries the
    // alternatives and links of that phase along; a component moved to
    // another phase (SpostaArticoloInFase) carries its alternatives.
    void RinumeraFase(int vecchia, int nuova);
    void SpostaComponente(int vecchiaFase, int nuovaFase, const QString& codiceArticolo);

private:
    ChiaveDistinta chiave_;
    std::vector<ArticoloAlternativo> alternativi_;
    std::vector<DatoProcessoFase> datiProcesso_;
    RowSet categorie_;
    RowSet catalogoInfo_;
};

// ---- preforming of a component (tab "Preformatura") ----

// The preforming operations: codice_preformatura, descrizione_preformatura,
// tempo_standard_preformatura, by code.
RowSet ListaPreformature(Connection& db);
// The preformed articles allowed for an article ("Preformatura Articolo"):
// codice_articolo_preformato, descrizione_articolo.
RowSet PreformatiPossibili(Connection& db, const QString& codiceArticolo);
// The code of the preformed variant: the base code, "@" and the preforming
// code; a code that already holds "@" stays as it is.
QString CodicePreformato(const QString& codiceComponente, const QString& codicePreformatura);
// The preforming code of a component code that holds "@" (the part after
// it); empty otherwise.
QString PreformaturaDiCodice(const QString& codiceComponente);
// "Applica": refuses with "Non Esiste Attivita di Preformatura" when no
// activity has flag_di_preformatura; creates the preformed article with its
// BOM through crea_distinta_articolo_preformatura when it does not exist
// (committed at once, in a unit of work of its own); returns the code the
// tree row takes, with revision 0. The caller shows any error as
// "Errore Controllo Articolo:" + text and leaves the row unchanged.
QString ApplicaPreformatura(Connection& db, const QString& codiceComponente, const QString& codicePreformatura);

// ---- raw-material costs of the detail article ("Salva") ----

// In one unit of work of its own: `scriviDettaglio` (the detail's pending
// article changes, may be empty), then the costi_x_articolo row of the
// article and revision updated with the two costs, or inserted with them
// and lotto_economico 1. Null costs are written as NULL.
void SalvaCostiMateriePrime(Connection& db, const QString& codiceArticolo, int revisione,
                            const QVariant& costoPrevisionaleMp, const QVariant& costoStandardMp,
                            const std::function<void(Connection&)>& scriviDettaglio = {});

// ---- assembly cost of a phase and "Assegna in Distinta" ----

// The assembly cost and time of a phase of an article BOM ("Costi Montaggio
// Complessivi"): one row with costo, tempo (null when the cost centre has no
// rate), quanti_componenti, quanti_componenti_singoli, codice_unita_misura,
// plus the rates, class, machine and coefficient used. No row for an id 0.
RowSet CostiMontaggioFase(Connection& db, int idDistinta, int fase);

// "Assegna in Distinta", confirmed by the caller ("Assegnare il tempo in
// Distinta ?", Ok/Annulla): at once, in a unit of work of its own, the
// phase's quantita becomes the computed assembly tempo and tempo_di_setup
// the given setup (the tree's value, in the activity's unit, multiplied by
// the unit's coefficient as the saves do). Returns the quantity the tree
// row shows from now on (tempo in the activity's unit), so a later save
// writes the same; nothing for a job order or an id 0 (nothing changes).
std::optional<QVariant> AssegnaTempoInDistinta(Connection& db, const ChiaveDistinta& chiave, int fase,
                                               const QString& codiceAttivita, const QVariant& tempoSetupAlbero);

}  // namespace supplementiDistinta
