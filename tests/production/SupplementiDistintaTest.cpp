/*
 * Tests the data that accompany a BOM besides its tree (alternatives, process-data links, work
 * categories), from the SQL functions up to the editor's tabs. A SupplementiDistinta is loaded
 * with the key of an article BOM or a job order, edited in memory and written by two save calls
 * inside the caller's UnitOfWork, after the tree's own rows. The caller then reports the outcome:
 * ConfermaSalvataggio after a commit, AnnullaSalvataggio after a rollback. The tabs work on the
 * same object through Collega, so a drop on a grid changes what the next save writes.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "production/DistintaSupplementi.h"
#include "production/distinta.h"
#include "production/TFrameAlternativiDistinta.h"
#include "production/TFrameCategorieLavoroDistinta.h"
#include "production/TFrameDatiProcessoDistinta.h"
#include "production/TFramePreformaturaDistinta.h"
#include "support/DbTest.h"
#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

namespace sd = supplementiDistinta;

// An article BOM (id 42) with phases 10, 20 and 30 of two activities (MONT
// in "ORE" of 60 minutes), VITE in every phase with an alternative in phases
// 20 and 30, two process-data links and a work category.
class SupplementiDistintaTest : public DbTest {
protected:
    // Runs before each test, so the tests are free to change these rows. The base SetUp comes
    // first because it makes db() usable.
    void SetUp() override {
        DbTest::SetUp();
        // The rates of CC1 add up to 40 an hour (30 + 6 + 4), the divisor for assembly times. COLL
        // has no resource class and so no cost centre, which one test needs for a refusal. The ON
        // CONFLICT clauses let the script run where a unit or typology is already there; ORE is
        // forced to 60 because expected values are computed from it.
        db().execScript(
            "INSERT INTO unita_misura (codice_unita_misura, nome_unita_misura, coefficiente_di_conversione)"
            "  VALUES ('ORE', 'Ore', 60) ON CONFLICT (codice_unita_misura) DO UPDATE SET coefficiente_di_conversione = "
            "60;"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
            "  codice_unita_misura, magazzino_destinazione) VALUES"
            "  ('ASS', 'Assieme', 'SL', 'PZ', 'AI00'), ('VITE', 'Vite M6', 'MP', 'PZ', 'AI00'),"
            "  ('DADO', 'Dado M6', 'MP', 'PZ', 'AI00'), ('ALT1', 'Vite alternativa', 'MP', 'PZ', 'AI00'),"
            "  ('ALT2', 'Vite inox', 'MP', 'PZ', 'AI00');"
            "INSERT INTO centri_di_costo (codice_centro_di_costo, costo_standard_mo, costo_standard_oh_fisso,"
            "  costo_standard_oh_variabile) VALUES ('CC1', 30, 6, 4);"
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, codice_centro_di_costo) VALUES ('RT1', "
            "'CC1');"
            "INSERT INTO classi_risorse_tecnologiche (codice_classe_risorsa, codice_risorsa_default) VALUES ('CL1', "
            "'RT1');"
            "INSERT INTO attivita (codice_attivita, nome_attivita, codice_unita_misura, classe_risorsa_di_default)"
            "  VALUES ('MONT', 'Montaggio', 'ORE', 'CL1'), ('COLL', 'Collaudo', 'MIN', NULL);"
            "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES (42, 'ASS', 0);"
            "INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, codice_magazzino, quantita)"
            "  VALUES (42, 10, 'MONT', 'AI00', 120), (42, 20, 'COLL', 'AI00', 5), (42, 30, 'COLL', 'AI00', 1);"
            "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, quantita,"
            "  costo_manipolazione_articolo) VALUES (42, 10, 'VITE', 4, 2.5), (42, 10, 'DADO', 4, 0),"
            "  (42, 20, 'VITE', 1, 0), (42, 30, 'VITE', 1, 0);"
            "INSERT INTO articoli_x_distinta_base_alternativi (id_distinta, fase, codice_articolo,"
            "  codice_articolo_alternativo, revisione_articolo_alternativo, quantita_articolo_alternativo)"
            "  VALUES (42, 20, 'VITE', 'ALT1', -1, 1), (42, 30, 'VITE', 'ALT2', -1, 1);"
            "INSERT INTO info_dati_processo (codice_info, descrizione_info) VALUES ('TEMP', 'Temperatura'),"
            "  ('PRES', 'Pressione');"
            "INSERT INTO info_richieste_x_distinta (id_distinta, fase, codice_info) VALUES (42, 10, 'TEMP'),"
            "  (42, 20, 'PRES');"
            "INSERT INTO tipologia_lavorazione (tipologia_lavorazione, nome_tipologia, valorizzazione_costo_diretto)"
            "  VALUES (101, 'Saldatura', true), (102, 'Verniciatura', true), (103, 'Indiretta', false)"
            "  ON CONFLICT DO NOTHING;"
            "INSERT INTO categorie_lavorazioni_x_distinta (id_distinta, tipologia_lavorazione, tempo_standard)"
            "  VALUES (42, 101, 15), (42, 103, 5);");
        // Drops requests and answers left over from earlier, since the tests look at the number
        // and the last of the requests.
        risposte().azzera();
    }

    // Builds a tree node of kind 2, a component, with revision -1 for "no revision". The panel
    // test also builds kind 0, the root, and kind 1, a phase. The quantity matters: an alternative
    // added to the node takes it over.
    static sd::NodoDistinta componente(int fase, const QString& codice, double quantita = 1) {
        return {2, fase, codice, -1, quantita};
    }

    // What the article save of the frame does before the supplementary data:
    // every component and phase deleted, the tree's rows inserted again.
    void riscriviDistinta(const QList<int>& fasi, const QList<QPair<int, QString>>& componenti) {
        // Components are deleted before the phases they belong to and inserted after them.
        db().exec("DELETE FROM articoli_x_distinta_base WHERE id_distinta = 42");
        db().exec("DELETE FROM attivita_x_distinta_base WHERE id_distinta = 42");
        // All phases get MONT whatever they had before; the caller reads back the supplementary
        // tables and not the activities.
        for (int f : fasi)
            db().exec("INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, codice_magazzino)"
                      " VALUES (42, :fase, 'MONT', 'AI00')",
                      {{"fase", f}});
        for (const auto& [f, c] : componenti)
            db().exec("INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, quantita)"
                      " VALUES (42, :fase, :codice, 1)",
                      {{"fase", f}, {"codice", c}});
    }

    // Turns a result into one string per row, with the columns joined by "|", so that a whole
    // table is compared in one assertion. The order is that of the query, hence the ORDER BY
    // wherever several rows are expected. A null that has to be told from an empty text is made
    // visible with coalesce in the SQL.
    QStringList righe(const char* sql) {
        const RowSet rs = db().query(SqlDinamico(QString::fromUtf8(sql)));
        QStringList r;
        for (int i = 0; i < rs.rowCount(); ++i) {
            QStringList v;
            for (int c = 0; c < rs.columnCount(); ++c) v << Campo(rs.value(i, c)).asString();
            r << v.join('|');
        }
        return r;
    }

    // Builds what a register hands over in a drag. The row key is v.first(), and a QVariantMap is
    // sorted by key name, so this is the value of the alphabetically first column, not of the
    // first one written. The maps passed in must not be empty.
    static PayloadRegistro payload(const QString& registro, const QList<QVariantMap>& valori) {
        PayloadRegistro p;
        p.registro = registro;
        for (const QVariantMap& v : valori) p.righe.append({{v.first()}, v});
        return p;
    }
};

// Checks the SQL functions and views directly, without the C++ classes. The results are read as
// text, so the number of decimals is part of what is compared.
TEST_F(SupplementiDistintaTest, FunzioniDelServer) {
    struct Caso { const char* sql; const char* atteso; };
    // The appended "|" makes trailing blanks visible. The indents follow the rule of the exploded
    // print: none for the root, 8 for a component and 7 before the phase number at level 1, 11 at
    // level 2. The standard time is in hours, hence the factor 60, and is 0 for a revision that
    // does not exist. The 120 minutes are 2 hours, giving 60, 12 and 8. The assembly view counts 4
    // + 4 = 8 pieces of 2 different components.
    const Caso casi[] = {
        {"SELECT get_lista_alternativi_distinta(42, 20, 'VITE')", "ALT1"},
        {"SELECT coalesce(get_lista_alternativi_distinta(42, 10, 'VITE'), '<null>')", "<null>"},
        {"SELECT bom_spazio_esploso(0, '0', NULL) || '|'", "|"},
        {"SELECT bom_spazio_esploso(1, '2', 10) || '|'", "        |"},
        {"SELECT bom_spazio_esploso(1, '1', 10) || '|'", "       10|"},
        {"SELECT bom_spazio_esploso(2, '1', 20) || '|'", "           20|"},
        // 120 + 5 + 1 minutes of work per piece
        {"SELECT round(get_tempo_standard_distinta('ASS', 0) * 60, 4)", "126.0000"},
        {"SELECT get_tempo_standard_distinta('ASS', 7)", "0"},
        // phase 10: 120 min at MO 30/h (100% man), OHF 6/h, OHV 4/h; no component costs
        {"SELECT costo_standard_mo || ' ' || costo_standard_ohf || ' ' || costo_standard_ohv || ' '"
         " || costo_standard_mp FROM vista_costo_standard_attivita WHERE id_distinta = 42 AND fase = 10",
         "60.0000000000 12.0000000000 8.0000000000 0"},
        // assembly of phase 10: 4 x 2.5 = 10 over 40/h = 0.25 h, times 60 (ORE) = 15
        {"SELECT costo || ' ' || tempo || ' ' || quanti_componenti || ' ' || quanti_componenti_singoli"
         " FROM vista_costi_montaggio_fase WHERE id_distinta = 42 AND fase = 10",
         "10.0 15.0000000000 8 2"},
    };
    // The cases share this one assertion, so the SQL is added to the message to tell which one
    // failed; EXPECT lets the others run on.
    for (const Caso& c : casi)
        EXPECT_EQ(db().scalar<QString>(SqlDinamico(QString::fromUtf8(c.sql))), QString::fromUtf8(c.atteso)) << c.sql;
    db().execScript("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo)"
                    "  VALUES ('C1', 'ASS', 0);"
                    "INSERT INTO articoli_x_commessa_alternativi (codice_commessa, fase, codice_articolo,"
                    "  codice_articolo_alternativo, revisione_articolo_alternativo) VALUES"
                    "  ('C1', 10, 'VITE', 'ALT2', 3), ('C1', 10, 'VITE', 'ALT1', -1);");
    // ALT2 was inserted first but is listed second, so the list is sorted. The revision is written
    // out for 3 and left out for -1.
    EXPECT_EQ(db().scalar<QString>("SELECT get_lista_alternativi_commessa('C1', 10, 'VITE')"), "ALT1, ALT2 Rev. 3");
}

// The function looks at the content to choose between RTF, HTML and plain text.
TEST_F(SupplementiDistintaTest, Rtf2TextDaRtfHtmlETestoSemplice) {
    struct Caso { const char* testo; const char* atteso; };
    // In RTF the font and colour tables disappear, a paragraph mark becomes a line break,
    // hexadecimal escapes become accented letters and escaped braces stay as text; the last
    // paragraph mark leaves no empty line. In HTML the style content is dropped and entities are
    // decoded. The plain case holds a backslash, to show that this alone does not make a text RTF.
    const Caso casi[] = {
        {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}"
         "\\pard\\f0\\fs20 Serrare a fondo\\par Perch\\'e8 s\\'ec \\{x\\}\\par}",
         "Serrare a fondo\nPerchè sì {x}"},
        {"<html><head><style>p{}</style></head><body><p>Uno &amp; due</p><p>Tre<br/>quattro</p></body></html>",
         "Uno & due\nTre\nquattro"},
        {"semplice \\ testo", "semplice \\ testo"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(db().scalar<QString>("SELECT rtf2text(:t)", {{"t", QString::fromUtf8(c.testo)}}),
                  QString::fromUtf8(c.atteso))
            << c.testo;
    // Null stays null and does not become an empty text; scalarValue returns the raw value, in
    // which the difference can be seen.
    EXPECT_TRUE(db().scalarValue("SELECT rtf2text(NULL)").isNull());
}

TEST_F(SupplementiDistintaTest, CreaArticoloPreformato) {
    db().execScript("INSERT INTO preformatura_articoli VALUES ('P1', 'Piegata', 3);");
    // There is no activity flagged for preforming yet, so the server function raises an error and
    // creates nothing.
    EXPECT_THROW(db().scalar<QString>("SELECT crea_distinta_articolo_preformatura('VITE', 'P1', 3)"), EDatabaseError);
    db().exec("INSERT INTO attivita (codice_attivita, nome_attivita, flag_di_preformatura, magazzino_di_riferimento)"
              " VALUES ('PREF', 'Preformatura', true, 'AI00')");
    // The new code is the article, "@" and the preforming code. The last argument, 3, becomes the
    // quantity of the new phase, as the next check shows.
    EXPECT_EQ(db().scalar<QString>("SELECT crea_distinta_articolo_preformatura('VITE', 'P1', 3)"), "VITE@P1");
    // One row tells the whole result: the description joins those of the article and the
    // preforming, and the BOM has revision 0 with a single phase 10, which uses one piece of the
    // original VITE.
    EXPECT_EQ(righe("SELECT a.descrizione_articolo, d.revisione_articolo, f.fase, f.codice_attivita, f.quantita,"
                    "  c.codice_articolo, c.revisione_articolo, c.quantita"
                    " FROM articoli a JOIN distinta_base d USING (codice_articolo)"
                    "  JOIN attivita_x_distinta_base f USING (id_distinta)"
                    "  JOIN articoli_x_distinta_base c ON c.id_distinta = d.id_distinta"
                    " WHERE a.codice_articolo = 'VITE@P1'"),
              QStringList{"Vite M6 Piegata|0|10|PREF|3|VITE|-1|1"});
    EXPECT_EQ(righe("SELECT * FROM articoli_possibili_per_preformatura"), QStringList{"VITE|VITE@P1"});
    // a second call finds the article and creates nothing
    EXPECT_EQ(db().scalar<QString>("SELECT crea_distinta_articolo_preformatura('VITE@P1', 'P1', 3)"), "VITE@P1");
    // The call above was given a code that is already preformed, so neither VITE@P1@P1 nor a
    // second BOM may appear.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM distinta_base WHERE codice_articolo = 'VITE@P1'"), 1);
}

// Follows an edit from loading to the saved tables, with one phase renumbered and one deleted. The
// order matters: changes in memory, then the tree, then the supplementary data, then the commit
// and its confirmation.
TEST_F(SupplementiDistintaTest, CaricaMostraSoloLaFaseERiscriveDopoLaDistinta) {
    sd::SupplementiDistinta s;
    s.Carica(db(), sd::ChiaveDistinta::articolo(42));
    // VITE of phase 20 has its own alternative only, not the one of phase 30
    ASSERT_EQ(s.AlternativiDi(20, "VITE").size(), 1u);
    // AlternativiDi returns positions in the list of Alternativi(), not the entries themselves,
    // hence the double lookup.
    EXPECT_EQ(s.Alternativi()[size_t(s.AlternativiDi(20, "VITE")[0])].codiceArticoloAlternativo, "ALT1");
    EXPECT_TRUE(s.AlternativiDi(10, "VITE").empty());
    // Phase 10 has a link to TEMP, phase 30 has none.
    EXPECT_TRUE(s.RichiedeInfo(10));
    EXPECT_FALSE(s.RichiedeInfo(30));
    // only typologies valued at direct cost
    ASSERT_EQ(s.Categorie().rowCount(), 1);
    // The row left is typology 101. The 103 of this BOM is not valued at direct cost; it is not
    // shown, but its database row has to survive the save.
    EXPECT_EQ(s.Categorie().at(0, "um").asString(), "MIN");

    EXPECT_TRUE(s.AggiungiAlternativo(componente(10, "VITE", 4), "ALT2", -1, "Vite inox"));
    // The same alternative for the same phase and component is refused with false, and the list
    // stays as it was. The process-data links below follow the same rule.
    EXPECT_FALSE(s.AggiungiAlternativo(componente(10, "VITE", 4), "ALT2", -1, "Vite inox"));
    EXPECT_TRUE(s.AggiungiDatoProcesso(20, "TEMP"));
    EXPECT_FALSE(s.AggiungiDatoProcesso(20, "TEMP"));
    // Appended after the loaded row, so row 0 in the next statement is still typology 101. No time
    // is given, and the save writes 0.
    s.AggiungiCategoria(102, "Verniciatura");
    s.Categorie().setValue(0, "tempo_standard", QVariant::fromValue(Decimal("20")));
    // phase 20 renumbered 25: its alternative and link follow it; phase 30 deleted
    s.RinumeraFase(20, 25);

    // Tree and supplementary data share one transaction, so a failure in either leaves the
    // database as it was.
    UnitOfWork uow(db());
    riscriviDistinta({10, 25}, {{10, "VITE"}, {10, "DADO"}, {25, "VITE"}});
    // Both saves come after the rows of the tree, because the alternatives and links refer to the
    // phases 10 and 25 written there.
    s.SalvaCategorie(db(), sd::ChiaveDistinta::articolo(42));
    s.SalvaDatiProcessoEAlternativi(db(), sd::ChiaveDistinta::articolo(42));
    uow.commit();
    // Called after the commit and not before: it is the step that declares the pending category
    // changes as stored, and a commit that failed would otherwise lose them.
    s.ConfermaSalvataggio();

    // The 4 of ALT2 is the quantity of the component it was added to. The alternative of phase 30
    // was not removed from s by hand, yet it is not written, since its phase is gone.
    EXPECT_EQ(righe("SELECT fase, codice_articolo, codice_articolo_alternativo, quantita_articolo_alternativo"
                    " FROM articoli_x_distinta_base_alternativi ORDER BY fase, codice_articolo_alternativo"),
              (QStringList{"10|VITE|ALT2|4", "25|VITE|ALT1|1"}));
    // TEMP was added to phase 20 before the renumbering and moved to 25 together with the loaded
    // PRES.
    EXPECT_EQ(righe("SELECT fase, codice_info FROM info_richieste_x_distinta ORDER BY fase, codice_info"),
              (QStringList{"10|TEMP", "25|PRES", "25|TEMP"}));
    // 101 has the edited time, 102 is new, and 103 still has its 5 although the object did not
    // show it.
    EXPECT_EQ(righe("SELECT tipologia_lavorazione, tempo_standard FROM categorie_lavorazioni_x_distinta"
                    " ORDER BY 1"),
              (QStringList{"101|20", "102|0", "103|5"}));
    EXPECT_FALSE(s.Categorie().hasPendingUpdates());
}

// Guards against a save that deletes and rewrites everything: phases that stay must keep their
// rows and what hangs on them, such as attachments the editor does not know about.
TEST_F(SupplementiDistintaTest, SalvataggioDellaDistintaLasciaAlleFasiRimasteIDatiDellEditor) {
    db().execScript("INSERT INTO documentazione_file (id_file, nome_file) VALUES (1, 'a.pdf'), (2, 'b.pdf');"
                    "INSERT INTO allegati_x_fase_distinta_base (id_distinta, fase, id_file) VALUES"
                    "  (42, 10, 1), (42, 30, 2);");
    // The BOM and its supplementary data as the editor saves them.
    auto salva = [this](const RowSet& a, sd::SupplementiDistinta& s) {
        // The version is read inside the transaction and passed straight to the lock, so the lock
        // meets an unchanged tree. The result of bloccaAlbero goes into the save, which therefore
        // cannot come before it.
        UnitOfWork uow(db());
        distinta::salvaDistintaArticolo(
            db(),
            distinta::bloccaAlbero(db(), distinta::DistintaArticolo, 42,
                                   distinta::versioneAlbero(db(), distinta::DistintaArticolo, 42)),
            a, 42);
        s.SalvaCategorie(db(), sd::ChiaveDistinta::articolo(42));
        s.SalvaDatiProcessoEAlternativi(db(), sd::ChiaveDistinta::articolo(42));
        uow.commit();
    };
    // Loads both halves of the editor's state: the supplementary data into s, the tree as the
    // returned row set. They are separate objects and have to be kept in step by hand.
    auto carica = [this](sd::SupplementiDistinta& s) {
        s.Carica(db(), sd::ChiaveDistinta::articolo(42));
        return distinta::caricaAlbero(db(), distinta::DistintaArticolo, 42, false, {});
    };
    // xmin is PostgreSQL's system column with the transaction that wrote the current version of a
    // row. An update, or a delete with a new insert, changes it even if the values are the same,
    // so equal strings mean untouched rows.
    auto scritte = [this] {
        return righe("SELECT fase, xmin FROM attivita_x_distinta_base WHERE fase IN (10, 20) ORDER BY fase");
    };
    {
        // An unedited save runs before the starting point is read, so the comparison further down
        // measures the second save and not differences between the SetUp rows and the editor's way
        // of writing them.
        sd::SupplementiDistinta s;
        salva(carica(s), s);
    }
    const QStringList prima = scritte();
    // A new object loaded from the database, as when the editor is opened again; the one in the
    // block above is gone.
    sd::SupplementiDistinta s;
    RowSet a = carica(s);
    // Phases 10 and 20 and their components stay as they are; the editor drops
    // the link of phase 10 and the alternative of phase 20; phase 30 becomes 35.
    s.EliminaDatoProcesso(s.DatiProcessoDi(10)[0]);
    s.EliminaAlternativo(s.AlternativiDi(20, "VITE")[0]);
    // Components carry the phase number too, so the node kind is checked to pick the phase row
    // itself. Its component follows: VITE is found under 35 at the end.
    for (int r = 0; r < a.rowCount(); ++r)
        if (distinta::tipoNodo(a, r) == distinta::NodoFase && a.at(r, "fase").asInteger() == 30)
            distinta::cambiaFase(a, r, 35);
    // The tree does not tell the supplementary data about the new number. Without this call ALT2
    // would still point to phase 30, which the save removes.
    s.RinumeraFase(30, 35);
    salva(a, s);
    // The deleted link and alternative belonged to these two phases, but removing them must not
    // rewrite the phase rows.
    EXPECT_EQ(scritte(), prima);
    EXPECT_EQ(righe("SELECT fase, codice_articolo, codice_articolo_alternativo"
                    " FROM articoli_x_distinta_base_alternativi ORDER BY fase"),
              QStringList{"35|VITE|ALT2"});
    EXPECT_EQ(righe("SELECT fase, codice_info FROM info_richieste_x_distinta ORDER BY fase"), QStringList{"20|PRES"});
    // The attachment of a phase that is still there stays; the one of the old number goes.
    EXPECT_EQ(righe("SELECT fase, id_file FROM allegati_x_fase_distinta_base ORDER BY fase"), QStringList{"10|1"});
    // The handling cost of 2.5 shows that the component rows come through with their values, not
    // just with their codes.
    EXPECT_EQ(righe("SELECT fase, codice_articolo, quantita, costo_manipolazione_articolo"
                    " FROM articoli_x_distinta_base ORDER BY fase, codice_articolo"),
              (QStringList{"10|DADO|4|0", "10|VITE|4|2.5", "20|VITE|1|0", "35|VITE|1|0"}));
}

// Covers the other kind of key, a job order with its own tables, and a save that is rolled back
// and then repeated.
TEST_F(SupplementiDistintaTest, CommessaEAnnullamentoDelSalvataggio) {
    db().execScript("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo)"
                    "  VALUES ('C1', 'ASS', 0);"
                    "INSERT INTO attivita_x_commessa (codice_commessa, fase, codice_attivita, codice_magazzino)"
                    "  VALUES ('C1', 10, 'MONT', 'AI00');"
                    "INSERT INTO articoli_x_commessa (codice_commessa, fase, codice_articolo, quantita)"
                    "  VALUES ('C1', 10, 'VITE', 2);");
    sd::SupplementiDistinta s;
    s.Carica(db(), sd::ChiaveDistinta::commessa("C1"));
    // C1 starts empty although the BOM of ASS has alternatives: loading by job order does not fall
    // back on the article.
    EXPECT_TRUE(s.Alternativi().empty());
    s.AggiungiCategoria(101, "Saldatura");
    ASSERT_TRUE(s.AggiungiAlternativo(componente(10, "VITE", 2), "ALT1", -1, {}));
    s.AggiungiDatoProcesso(10, "TEMP");
    {
        // the host's save fails after the supplementary data: nothing stays, the memory keeps it all
        UnitOfWork uow(db());
        // No commit follows, so the UnitOfWork rolls back when the block ends.
        s.SalvaCategorie(db(), sd::ChiaveDistinta::commessa("C1"));
        s.SalvaDatiProcessoEAlternativi(db(), sd::ChiaveDistinta::commessa("C1"));
        // Read inside the open transaction, this proves that the rows were written and that it is
        // the rollback that removes them.
        EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_x_commessa_alternativi"), 1);
    }
    // Needed after the rollback: it turns the rows the save had treated as written back into
    // pending ones. Without it the second save could find no category to write.
    s.AnnullaSalvataggio();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM categorie_lavorazioni_x_commessa"), 0);
    EXPECT_TRUE(s.Categorie().hasPendingUpdates());
    // The same calls again with nothing entered anew, so what reaches the tables comes from
    // memory.
    UnitOfWork uow(db());
    s.SalvaCategorie(db(), sd::ChiaveDistinta::commessa("C1"));
    s.SalvaDatiProcessoEAlternativi(db(), sd::ChiaveDistinta::commessa("C1"));
    uow.commit();
    EXPECT_EQ(righe("SELECT codice_commessa, tipologia_lavorazione, tempo_standard, chiusa::text"
                    " FROM categorie_lavorazioni_x_commessa"),
              QStringList{"C1|101|0|false"});
    // The quantity 2 is that of VITE in the job order, taken over when the alternative was added.
    EXPECT_EQ(righe("SELECT fase, codice_articolo, codice_articolo_alternativo, revisione_articolo_alternativo,"
                    " quantita_articolo_alternativo FROM articoli_x_commessa_alternativi"),
              QStringList{"10|VITE|ALT1|-1|2"});
    EXPECT_EQ(righe("SELECT fase, codice_info FROM info_richieste_x_commessa"), QStringList{"10|TEMP"});
}

// Both functions write to the database directly, without a SupplementiDistinta in between.
TEST_F(SupplementiDistintaTest, CostiMateriePrimeEAssegnaTempo) {
    // no cost row yet: created with economic lot 1; then updated
    sd::SalvaCostiMateriePrime(db(), "VITE", -1, QVariant::fromValue(Decimal("1.25")), QVariant());
    // The empty QVariant passed as the standard cost is stored as null, which coalesce shows as
    // "-".
    EXPECT_EQ(righe("SELECT costo_previsionale_standard_mp, coalesce(costo_standard_mp::text, '-'), lotto_economico"
                    " FROM costi_x_articolo WHERE codice_articolo = 'VITE'"),
              QStringList{"1.25|-|1"});
    // A lot other than the default 1 is set so that the next call can be seen to update the two
    // costs and leave the lot alone.
    db().exec("UPDATE costi_x_articolo SET lotto_economico = 50 WHERE codice_articolo = 'VITE'");
    sd::SalvaCostiMateriePrime(db(), "VITE", -1, QVariant::fromValue(Decimal("1.5")),
                               QVariant::fromValue(Decimal("1.4")));
    EXPECT_EQ(righe("SELECT costo_previsionale_standard_mp, costo_standard_mp, lotto_economico"
                    " FROM costi_x_articolo WHERE codice_articolo = 'VITE'"),
              QStringList{"1.5|1.4|50"});

    // phase 10 (unit ORE): the assembly time 15 min is stored, setup 1 h as 60 min; the tree shows 0.25
    const auto mostrato = sd::AssegnaTempoInDistinta(db(), sd::ChiaveDistinta::articolo(42), 10, "MONT",
                                                      QVariant::fromValue(Decimal("1")));
    // The result is an optional; it has to hold a value before it is dereferenced below.
    ASSERT_TRUE(mostrato.has_value());
    // The tree shows the unit of the activity: 15 minutes / 60 = 0.25 ORE.
    EXPECT_EQ(Campo(*mostrato).asDecimal(), Decimal("0.25"));
    // The database holds minutes: the assembly time of 15 replaces the earlier 120, and the set-up
    // of 1 is stored as 1 x 60.
    EXPECT_EQ(
        righe("SELECT quantita, tempo_di_setup FROM attivita_x_distinta_base WHERE id_distinta = 42 AND fase = 10"),
        QStringList{"15.0000000000|60"});
    // phase 20 has no cost centre: refused, nothing written; a job order changes nothing
    EXPECT_THROW(sd::AssegnaTempoInDistinta(db(), sd::ChiaveDistinta::articolo(42), 20, "COLL", 0), EKvaValidation);
    // The 5 from SetUp shows that the refusal comes before the write.
    EXPECT_EQ(db().scalar<QString>("SELECT quantita FROM attivita_x_distinta_base WHERE fase = 20"), "5");
    EXPECT_FALSE(sd::AssegnaTempoInDistinta(db(), sd::ChiaveDistinta::commessa("C1"), 10, "MONT", 0).has_value());
}

TEST_F(SupplementiDistintaTest, ApplicaPreformatura) {
    db().execScript("INSERT INTO preformatura_articoli VALUES ('P1', 'Piegata', 3);");
    // The message is checked as well as the type, so a try block is used; FAIL catches the case in
    // which nothing is thrown. The server's error arrives as an EKvaValidation with its plain
    // text.
    try {
        sd::ApplicaPreformatura(db(), "VITE", "P1");
        FAIL() << "manca l'attività di preformatura";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "Non Esiste Attivita di Preformatura");
    }
    db().exec("INSERT INTO attivita (codice_attivita, flag_di_preformatura) VALUES ('PREF', true)");
    EXPECT_EQ(sd::ApplicaPreformatura(db(), "VITE", "P1"), "VITE@P1");
    // The function completes its own transaction; one left open would take in the statements that
    // follow.
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli WHERE codice_articolo = 'VITE@P1'"), 1);
    // a code that holds "@" keeps its code
    EXPECT_EQ(sd::ApplicaPreformatura(db(), "VITE@P1", "P1"), "VITE@P1");
    // The code wins over the argument: asked for P2, an article that already holds "@P1" keeps it.
    // PreformaturaDiCodice returns the part after the "@".
    EXPECT_EQ(sd::CodicePreformato("VITE@P1", "P2"), "VITE@P1");
    EXPECT_EQ(sd::PreformaturaDiCodice("VITE@P1"), "P1");

    // the tab: ticks for a code with "@", "Applica" hands the new code to the tree
    TFramePreformaturaDistinta tab;
    // The tab derives its state from the code of the node alone: a code with "@" ticks the box and
    // selects the part after it.
    tab.MostraNodo(componente(10, "VITE@P1"));
    EXPECT_TRUE(tab.chkRichiedePreformatura->isChecked());
    EXPECT_EQ(tab.cbPreformatura->currentText(), "P1");
    tab.MostraNodo(componente(10, "DADO"));
    EXPECT_FALSE(tab.chkRichiedePreformatura->isChecked());
    // From here the test does what a user would: tick the box and choose the preforming. The combo
    // box is searched by item data, where the code is kept.
    tab.chkRichiedePreformatura->setChecked(true);
    tab.cbPreformatura->setCurrentIndex(tab.cbPreformatura->findData("P1"));
    // The spy has to be connected before Applica, or the signal would be missed.
    QSignalSpy applicato(&tab, &TFramePreformaturaDistinta::codiceApplicato);
    EXPECT_EQ(tab.Applica(), "DADO@P1");
    ASSERT_EQ(applicato.size(), 1);
    // a server refusal is shown and leaves the row alone
    db().exec("UPDATE attivita SET flag_di_preformatura = false");
    // A refusal is reported to the caller as an empty code, not as an exception; the user gets the
    // server's text behind a fixed prefix.
    EXPECT_EQ(tab.Applica(), "");
    ASSERT_FALSE(risposte().richieste().isEmpty());
    EXPECT_EQ(risposte().richieste().last().testo, "Errore Controllo Articolo:Non Esiste Attivita di Preformatura");
}

// Drives the tabs through drops and selections. s is declared before them and so destroyed after
// them, which the pointer given to Collega requires.
TEST_F(SupplementiDistintaTest, GriglieDelPannello) {
    sd::SupplementiDistinta s;
    s.Carica(db(), sd::ChiaveDistinta::articolo(42));

    TFrameAlternativiDistinta alternativi;
    alternativi.Collega(&s);
    QSignalSpy modificato(&alternativi, &TFrameAlternativiDistinta::modificato);
    // The grid lists the alternatives of the node shown, so this call also decides where a drop
    // goes.
    alternativi.MostraNodo(componente(20, "VITE"));
    EXPECT_EQ(alternativi.gridAlternativi->rowSet()->rowCount(), 1);
    // An article without a revision arrives from the register with a null value in that column.
    const PayloadRegistro articolo = payload("FrameRegistroArticoli",
        {{{"codice_articolo", "ALT2"}, {"revisione_articolo", QVariant()}, {"descrizione_articolo", "Vite inox"}}});
    EXPECT_TRUE(alternativi.gridAlternativi->rilascia(articolo));
    EXPECT_FALSE(alternativi.gridAlternativi->rilascia(articolo));   // listed once
    EXPECT_EQ(alternativi.gridAlternativi->rowSet()->rowCount(), 2);
    // The second, refused drop must not mark the BOM as changed, so there is one signal for two
    // drops.
    EXPECT_EQ(modificato.size(), 1);
    alternativi.MostraNodo({0, std::nullopt, "ASS", 0, {}});   // the root takes no alternative
    EXPECT_FALSE(alternativi.gridAlternativi->rilascia(articolo));

    TFrameDatiProcessoDistinta info;
    info.Collega(&s);
    // The root has no phase, and a process-data link needs one; the tab then asks for a phase and
    // adds nothing.
    info.MostraNodo({0, std::nullopt, "ASS", 0, {}});
    risposte().azzera();
    EXPECT_FALSE(info.AggiungiInfo("TEMP"));
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "Prima scegliere la fase per Info");
    info.MostraNodo({1, 20, "COLL", -1, {}});
    // PRES is there from SetUp; TEMP, added next, makes two.
    EXPECT_EQ(info.gridDatiProcesso->rowSet()->rowCount(), 1);
    EXPECT_TRUE(info.AggiungiInfo("TEMP"));
    EXPECT_EQ(info.gridDatiProcesso->rowSet()->rowCount(), 2);

    TFrameCategorieLavoroDistinta categorie;
    categorie.Collega(&s);
    const PayloadRegistro tipologia = payload("FrameRegistroTipologie",
        {{{"tipologia_lavorazione", 102}, {"nome_tipologia", "Verniciatura"}}});
    // The payload names the register it comes from, and the grid refuses rows of a register it
    // does not expect.
    EXPECT_FALSE(categorie.gridCategorie->rilascia(articolo));   // not a work typology
    EXPECT_TRUE(categorie.gridCategorie->rilascia(tipologia));
    EXPECT_EQ(s.Categorie().rowCount(), 2);
    // Row 1 is the dropped 102, after the loaded 101.
    categorie.gridCategorie->impostaRigaCorrente(1);
    // The answer is queued before the call because the question is asked within it. With No the
    // row stays and the result is false.
    risposte().push(KvaMessageDialog::No);
    EXPECT_FALSE(categorie.EliminaCategoriaSelezionata());
    risposte().push(KvaMessageDialog::Si);
    EXPECT_TRUE(categorie.EliminaCategoriaSelezionata());
    // The wording is read from the last request, since several have been recorded by now.
    EXPECT_EQ(risposte().richieste().last().testo, "Si desidera Eliminare la Categoria Selezionata?");
    EXPECT_EQ(s.Categorie().rowCount(), 1);
}

}  // namespace
