/*
 * Reads, creates, validates, saves and deletes warehouse rows, and builds the query for the stock
 * lying in one warehouse. A warehouse travels as a RowSet of at most one row: leggiMagazzino or
 * nuovoMagazzino produces it, the small readers interpret it and parteMagazzino ties it to its SQL
 * and its check. The stock query has a fixed text whose macros are filled from FiltriGiacenza. The
 * same "<TUTTI>" convention links the filter lists, filtroAttivo and the print texts.
 */
#include "masterdata/magazzini/Magazzini.h"
#include "db/Connection.h"
#include "db/Errors.h"

namespace magazzini {

const TipoDocumento TipoMagazzino({.nome = "Magazzino", .tabella = "magazzini", .chiave = {"codice_magazzino"}});

// Built once, at the first call, and then shared by reference. ruoliNuovoMagazzino starts from
// this list, so a role added here also starts false in a new warehouse; it must then be a column
// of magazzini.
const QStringList& ruoliModificabili() {
    static const QStringList ruoli = {"magazzino_conto_lavoro",     "magazzino_conto_deposito",
                                      "magazzino_working_progress", "magazzino_attesa_controllo",
                                      "magazzino_zona_franca",      "magazzino_attesa_spedizione",
                                      "magazzino_controllo_tecnico"};
    return ruoli;
}

// The 7 changeable roles plus 6 others make 13 flags; with the code, the name and the two counting
// flags they are the 17 columns sqlMagazzini writes.
const QStringList& ruoliNuovoMagazzino() {
    static const QStringList ruoli = ruoliModificabili() + QStringList{"magazzino_di_sistema",
                                                                       "magazzino_stoccaggio",
                                                                       "magazzino_non_conformi",
                                                                       "magazzino_conto_visione_esterno",
                                                                       "magazzino_conto_visione_presso_azienda",
                                                                       "magazzino_sfridi"};
    return ruoli;
}

RowSet leggiMagazzino(Connection& db, const QString& codice) {
    TzMacroQuery q(&db);
    q.setSQL({"SELECT * ", "FROM magazzini", "WHERE codice_magazzino=:codice_magazzino", "ORDER BY codice_magazzino"});
    q.setParametro("codice_magazzino", codice);
    return q.Open();
}

RowSet nuovoMagazzino(Connection& db) {
    // A query that returns no row still brings the column list, which the appended row needs for
    // its fields.
    RowSet magazzino = db.query("SELECT * FROM magazzini WHERE false");
    const int r = magazzino.appendRow();
    for (const QString& ruolo : ruoliNuovoMagazzino()) magazzino.setValue(r, ruolo, false);
    // The row is written with every column: the counting flags get the
    // table's own default, or a new warehouse would count nowhere.
    magazzino.setValue(r, "determina_giacenza", true);
    magazzino.setValue(r, "determina_disponibilita", true);
    return magazzino;
}

QString codice(const RowSet& magazzino) {
    return magazzino.isEmpty() ? QString() : magazzino.at(0, "codice_magazzino").asString();
}

// Differs from codice() while a rename is pending: with a stored "A" changed to "B", codice()
// gives "B" and this gives "A". An inserted row has no stored code, whatever the user has typed.
QString codiceLetto(const RowSet& magazzino) {
    if (magazzino.isEmpty() || magazzino.stato(0) == RowSet::Stato::Inserita) return {};
    return Campo(magazzino.oldValue(0, "codice_magazzino")).asString();
}

bool diSistema(const RowSet& magazzino) {
    return !magazzino.isEmpty() && magazzino.at(0, "magazzino_di_sistema").asBoolean();
}

// The WHERE clauses use the OLD_ value, the code as read, so that the code itself can be changed
// by the UPDATE. A new column has to be added to the column list, the VALUES and the SET list, or
// it is lost on one of the two paths.
UpdateSql sqlMagazzini() {
    return {"INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_di_sistema, magazzino_conto_lavoro,"
            " magazzino_conto_deposito, magazzino_working_progress, magazzino_attesa_controllo, magazzino_zona_franca,"
            " magazzino_attesa_spedizione, magazzino_controllo_tecnico, magazzino_stoccaggio, magazzino_non_conformi,"
            " magazzino_conto_visione_esterno, magazzino_conto_visione_presso_azienda, magazzino_sfridi,"
            " determina_giacenza, determina_disponibilita)"
            " VALUES (:codice_magazzino, :nome_magazzino, :magazzino_di_sistema, :magazzino_conto_lavoro,"
            " :magazzino_conto_deposito, :magazzino_working_progress, :magazzino_attesa_controllo,"
            " :magazzino_zona_franca, :magazzino_attesa_spedizione, :magazzino_controllo_tecnico,"
            " :magazzino_stoccaggio, :magazzino_non_conformi, :magazzino_conto_visione_esterno,"
            " :magazzino_conto_visione_presso_azienda, :magazzino_sfridi, :determina_giacenza,"
            " :determina_disponibilita)",
            "UPDATE magazzini SET codice_magazzino = :codice_magazzino, nome_magazzino = :nome_magazzino,"
            " magazzino_di_sistema = :magazzino_di_sistema, magazzino_conto_lavoro = :magazzino_conto_lavoro,"
            " magazzino_conto_deposito = :magazzino_conto_deposito,"
            " magazzino_working_progress = :magazzino_working_progress,"
            " magazzino_attesa_controllo = :magazzino_attesa_controllo, magazzino_zona_franca = :magazzino_zona_franca,"
            " magazzino_attesa_spedizione = :magazzino_attesa_spedizione,"
            " magazzino_controllo_tecnico = :magazzino_controllo_tecnico, magazzino_stoccaggio = :magazzino_stoccaggio,"
            " magazzino_non_conformi = :magazzino_non_conformi,"
            " magazzino_conto_visione_esterno = :magazzino_conto_visione_esterno,"
            " magazzino_conto_visione_presso_azienda = :magazzino_conto_visione_presso_azienda,"
            " magazzino_sfridi = :magazzino_sfridi, determina_giacenza = :determina_giacenza,"
            " determina_disponibilita = :determina_disponibilita"
            " WHERE codice_magazzino = :OLD_codice_magazzino",
            "DELETE FROM magazzini WHERE codice_magazzino = :OLD_codice_magazzino"};
}

gestione::ParteSalvataggio parteMagazzino(RowSet& magazzino, const QString& controlloCodice) {
    gestione::ParteSalvataggio p = gestione::parteRowSet("magazzino", &magazzino, sqlMagazzini());
    // The check keeps the address of the row set, not a copy: it sees the rows present when it
    // runs, and the row set must outlive the part. The control name is copied. A code made of
    // blanks counts as empty.
    RowSet* righe = &magazzino;
    p.valida = [righe, controlloCodice] {
        if (codice(*righe).trimmed().isEmpty()) throw gestione::EValidazioneControllo(MessaggioCodice, controlloCodice);
    };
    return p;
}

bool lottiAmmessi(Connection& db, const QString& codice) {
    const RowSet rs = db.query("SELECT magazzino_attesa_controllo AS mat FROM magazzini"
                               "  WHERE codice_magazzino = :codiceMagazzino ",
                               {{"codiceMagazzino", codice}});
    // A code that finds no warehouse, the empty one included, allows lots.
    return rs.isEmpty() || !rs.at(0, "mat").asBoolean();
}

// Neither commits nor looks at the system flag: both are left to the caller. The overload below
// and the window's confirmation each test the flag first.
void elimina(UnitOfWork& uow, const QString& codice) {
    uow.db().exec("DELETE from magazzini where codice_magazzino = :codMag", {{"codMag", codice}});
}

bool elimina(Connection& db, const QString& codice) {
    // This read stands outside the try, so an error in it reaches the caller instead of being
    // reported as a refusal. An unknown code gives an empty row set, passes the test and ends as
    // true, with no row deleted.
    if (diSistema(leggiMagazzino(db, codice))) return false;
    try {
        UnitOfWork uow(db);
        elimina(uow, codice);
        uow.commit();
    } catch (const EDatabaseError&) {
        // Every refusal reads the same to the user; the warehouse stays.
        return false;
    }
    return true;
}

// ---- the stock list ----------------------------------------------------------------

bool filtroAttivo(const QString& testo) { return !testo.isEmpty() && testo != Tutti; }

namespace {

// "column = value" when the box filters, otherwise the neutral condition.
FrammentoSql uguale(SqlLetterale colonna, const QString& valore) {
    // Each macro stands inside "AND (...)", so an inactive filter must still leave a condition
    // that is true.
    if (!filtroAttivo(valore)) return FrammentoSql(" 0 = 0");
    // `colonna` has to bring its own "= "; the value is appended as a fragment of its own and not
    // pasted in as text.
    return colonna + FrammentoSql::valore(valore);
}

}  // namespace

// Only builds the query; leggiGiacenza opens it. The inner GROUP BY goes by position, so its first
// five columns must keep their places. An article without a cost row keeps its stock with costs of
// 0, and a missing revision looks for the cost row of revision -1. The lateral join adds the five
// cost parts once for both the unit cost and the value: 2 + 1 + 0.5 + 1 + 0 gives 4.5, and a stock
// of 10 is worth 45.
TzMacroQuery queryGiacenza(Connection& db, const FiltriGiacenza& f) {
    TzMacroQuery q(&db);
    // The movements are summed first, per article, revision, phase and lot;
    // the article's columns and its cost row follow from those keys, so the
    // grouping is the same as over the joined rows, at a fraction of the work.
    q.setSQL({"SELECT a.codice_articolo, m.revisione_articolo, a.descrizione_articolo, a.quantita_minima,",
              "       a.codice_categoria_articolo, a.codice_classe_articolo, a.codice_unita_misura,",
              "       a.proprietario_articolo, a.magazzino_destinazione, m.codice_magazzino, m.fase, a.locazione,",
              "       a.codice_articolo_equivalente, a.caratteristica, a.codice_etichetta, a.tipo_etichetta_ingresso,",
              "       COALESCE(c.costo_standard_mp, 0) AS costo_standard_mp,",
              "       COALESCE(c.costo_standard_oh_fisso, 0) AS costo_standard_oh_fisso,",
              "       COALESCE(c.costo_standard_oh_variabile, 0) AS costo_standard_oh_variabile,",
              "       COALESCE(c.costo_standard_mo, 0) AS costo_standard_mo,",
              "       COALESCE(c.costo_standard_cl, 0) AS costo_standard_cl,",
              "       COALESCE(c.costo_ultimo_mp, 0) AS costo_ultimo_mp,",
              "       COALESCE(c.costo_ultimo_oh_fisso, 0) AS costo_ultimo_oh_fisso,",
              "       COALESCE(c.costo_ultimo_oh_variabile, 0) AS costo_ultimo_oh_variabile,",
              "       COALESCE(c.costo_ultimo_mo, 0) AS costo_ultimo_mo,",
              "       COALESCE(c.costo_ultimo_cl, 0) AS costo_ultimo_cl,",
              "       m.id_lotto_materiale, m.giacenza,",
              "       s.costo_std_unitario, s.costo_std_unitario * m.giacenza AS valore_magazzino,",
              "       s.costo_ultimo_unitario, s.costo_ultimo_unitario * m.giacenza AS valore_ultimo",
              "FROM (SELECT codice_articolo, revisione_articolo, codice_magazzino, fase,",
              "             CASE WHEN %lotti THEN NULL ELSE id_lotto_materiale END AS id_lotto_materiale,",
              "             SUM(quantita_movimento) AS giacenza",
              "        FROM movimenti_magazzino",
              "       WHERE codice_magazzino = :codice_magazzino AND (%data) AND (%fase)",
              "       GROUP BY 1, 2, 3, 4, 5",
              "      HAVING %giacenza_zero) m",
              "JOIN articoli a ON a.codice_articolo = m.codice_articolo",
              "LEFT JOIN costi_x_articolo c ON c.codice_articolo = m.codice_articolo",
              "      AND c.revisione_articolo = COALESCE(m.revisione_articolo, -1)",
              "CROSS JOIN LATERAL (SELECT",
              "      COALESCE(c.costo_standard_mp, 0) + COALESCE(c.costo_standard_oh_fisso, 0)",
              "      + COALESCE(c.costo_standard_oh_variabile, 0) + COALESCE(c.costo_standard_mo, 0)",
              "      + COALESCE(c.costo_standard_cl, 0) AS costo_std_unitario,",
              "      COALESCE(c.costo_ultimo_mp, 0) + COALESCE(c.costo_ultimo_oh_fisso, 0)",
              "      + COALESCE(c.costo_ultimo_oh_variabile, 0) + COALESCE(c.costo_ultimo_mo, 0)",
              "      + COALESCE(c.costo_ultimo_cl, 0) AS costo_ultimo_unitario) s",
              "WHERE a.bene_materiale AND (%proprietario) AND (%classe) AND (%categoria)",
              "ORDER BY a.codice_articolo, m.revisione_articolo, m.fase, m.id_lotto_materiale"});
    q.setParametro("codice_magazzino", f.magazzino);
    // The macro says when to blank the lot, so the option is reversed: 1=0 keeps the lots, 0=0
    // turns them all into NULL and so into one group. Lots with 10 and -4 give two rows, or one
    // row of 6.
    q.MacroByName("lotti").setValore(f.lotti ? FrammentoSql("1=0") : FrammentoSql("0=0"));
    // Without phases the movements that carry one are left out, not merged: 10 without a phase and
    // 3 at phase 20 give 10, while with phases they give two rows.
    q.MacroByName("fase").setValore(f.fasi ? FrammentoSql("0=0") : FrammentoSql("fase is null"));
    // Tested on each group after the sum, so the result depends on the lot option: two lots with 5
    // and -5 are both listed, but merged they sum to 0 and disappear.
    q.MacroByName("giacenza_zero")
        .setValore(f.conGiacenzaZero ? FrammentoSql("0=0") : FrammentoSql("SUM(quantita_movimento) <> 0"));
    // Strictly before the day: for 10 March the movements up to the end of 9 March count. An
    // invalid date sets no limit.
    q.MacroByName("data").setValore(f.data.isValid() ? "data_e_ora < " + FrammentoSql::valore(f.data)
                                                     : FrammentoSql("0=0"));
    // These three filters act on the article, outside the sums: they drop whole rows and leave the
    // quantities alone.
    q.MacroByName("proprietario").setValore(uguale("a.proprietario_articolo = ", f.proprietario));
    q.MacroByName("classe").setValore(uguale("a.codice_classe_articolo = ", f.classe));
    q.MacroByName("categoria").setValore(uguale("a.codice_categoria_articolo = ", f.categoria));
    return q;
}

RowSet leggiGiacenza(Connection& db, const FiltriGiacenza& filtri) { return queryGiacenza(db, filtri).Open(); }

TestiStampa testiStampa(const QString& proprietario, const QString& classe, const QString& categoria,
                        const QDate& data) {
    // Uses the same test as the query, so a filter that did not act leaves no text in the heading.
    auto testo = [](const QString& etichetta, const QString& valore) {
        return filtroAttivo(valore) ? etichetta + valore : QString();
    };
    return {testo("Proprietario: ", proprietario), testo("Classe Articolo: ", classe),
            testo("Categoria Articolo: ", categoria),
            data.isValid() ? "Situazione al: " + data.toString("dd/MM/yyyy") : QString()};
}

// The literal must stay equal to Tutti, or choosing it would filter on that text. `ordine` keeps
// it first whatever the codes are. The outer join keeps an owner that has no row in
// clienti_fornitori, with an empty name.
RowSet proprietari(Connection& db) {
    return db.query("SELECT '<TUTTI>' AS codice, 'Tutti i Proprietari' AS descrizione, 0 AS ordine"
                    " UNION ALL"
                    " SELECT p.proprietario_articolo, s.nome_soggetto, 1"
                    "   FROM (SELECT DISTINCT proprietario_articolo FROM articoli"
                    "          WHERE proprietario_articolo IS NOT NULL) p"
                    "   LEFT JOIN clienti_fornitori s ON s.codice_soggetto = p.proprietario_articolo"
                    " ORDER BY ordine, codice");
}

// Lists the classes that at least one article uses; a class without articles would always give an
// empty stock.
RowSet classi(Connection& db) {
    return db.query(
        "SELECT '<TUTTI>' AS codice, 'Tutte le Classi' AS descrizione, 0 AS ordine"
        " UNION ALL"
        " SELECT c.codice_classe_articolo, c.nome_classe_articolo, 1"
        "   FROM classi_articolo c"
        "  WHERE EXISTS (SELECT 1 FROM articoli a WHERE a.codice_classe_articolo = c.codice_classe_articolo)"
        " ORDER BY ordine, codice");
}

// Sorted by name and not by code, because the box shows the name.
RowSet categorie(Connection& db) {
    return db.query("SELECT '<TUTTI>' AS codice, '<TUTTI>' AS descrizione, 0 AS ordine"
                    " UNION ALL"
                    " SELECT c.codice_categoria_articolo, c.nome_categoria_articolo, 1"
                    "   FROM categorie_merceologiche c"
                    "  WHERE EXISTS (SELECT 1 FROM articoli a"
                    "                 WHERE a.codice_categoria_articolo = c.codice_categoria_articolo)"
                    " ORDER BY ordine, descrizione");
}

}  // namespace magazzini
