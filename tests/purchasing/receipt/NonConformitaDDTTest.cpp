#include "purchasing/receipt/NonConformitaDDT.h"
#include "core/grid/MimeRegistro.h"
#include "db/Errors.h"
#include "support/DbTest.h"
#include <gtest/gtest.h>

using namespace nc_ddt;

namespace {

TEST(NonConformitaDDTRegole, ValutaRigaInDecimaliEsatti) {
    struct Caso {
        const char* nota;
        const char* linea;      // nullptr: the order has no open line of the article
        const char* tolleranza;
        const char* proposta;   // nullptr: none
    };
    for (const Caso& c : {Caso{"12", "10", "10", "2"},
                          {"12", "10", "20", nullptr},
                          {"11", "10", "10", nullptr},           // exactly at the tolerance
                          {"11.00001", "10", "10", "1.00001"},
                          {"10.3", "10", "2.5", "0.3"},            // limit 10.25
                          {"10", "10", "0", nullptr},
                          {"7", nullptr, "0", "7"}}) {
        RigaDaVerificare r;
        r.ordineConRigheAperte = true;
        if (c.linea) r.quantitaInOrdine = Decimal(c.linea);
        r.tolleranza = Decimal(c.tolleranza);
        r.quantita = Decimal(c.nota);
        const std::optional<Proposta> p = ValutaRiga(r);
        ASSERT_EQ(p.has_value(), c.proposta != nullptr) << c.nota << " " << (c.linea ? c.linea : "-");
        if (!p) continue;
        EXPECT_EQ(p->quantita, Decimal(c.proposta)) << c.nota;
        EXPECT_EQ(p->motivo, c.linea ? MotivoQuantitaSuperiore : MotivoArticoloNonInOrdine);
        EXPECT_EQ(p->tipo, c.linea ? TipoQuantitaDiversa : TipoArticoloDiverso);
    }
    // A row without order, or whose order has nothing open, is not checked.
    RigaDaVerificare senzaOrdine;
    senzaOrdine.quantita = Decimal(5);
    EXPECT_FALSE(ValutaRiga(senzaOrdine));
}

TEST(NonConformitaDDTRegole, CodiceDiSegregazioneSoloSuRigheNonDocumentali) {
    EXPECT_TRUE(CodiceNonAmmesso(TipoArticoloDiverso, true));
    EXPECT_TRUE(CodiceNonAmmesso(TipoQuantitaDiversa, true));
    EXPECT_FALSE(CodiceNonAmmesso(TipoNessuno, true));
    EXPECT_FALSE(CodiceNonAmmesso(QString(), true));
    EXPECT_FALSE(CodiceNonAmmesso(TipoQuantitaDiversa, false));
}

// Supplier F1 and operator 1 (Mario Rossi); codes NC01 (class DOC) and NC02
// (class SEG, segregation); fiscal year 2025; article A1 (tolerance 10 % from
// F1) with a bill of materials stored in MNC, A2 and A3 without; order 300
// with open lines A1 10 and A1 4, order 301 with A3 only, order 302 all
// fulfilled. Note 500 of F1: 1 A1 12 (300), 2 A2 3 (300), 3 A3 5 (301),
// 4 A1 50 (no order), 5 A1 9 (302).
class NonConformitaDDTTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, soggetto_attivo)"
            "  VALUES ('F1', 'Fornitore Uno', true, true);"
            "INSERT INTO parametri_aziendali (codice_soggetto, anno_esercizio) VALUES ('F1', 2025);"
            "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore, in_servizio)"
            "  VALUES (1, 'Rossi', 'Mario', true);"
            "INSERT INTO classi_codici_non_conformita (codice_classe_nc, necessita_segregazione)"
            "  VALUES ('DOC', false), ('SEG', true);"
            "INSERT INTO codifica_non_conformita (codice_nc, descrizione_nc, codice_classe_nc)"
            "  VALUES ('NC01', 'Documentale', 'DOC'), ('NC02', 'Da segregare', 'SEG');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
            "  VALUES ('A1', 'Vite', 'MP', 'PZ'), ('A2', 'Dado', 'MP', 'PZ'), ('A3', 'Rondella', 'MP', 'PZ');"
            "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo, codice_magazzino)"
            "  VALUES (900, 'A1', 0, 'MNC');"
            "INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, tolleranza_percent)"
            "  VALUES ('A1', 'F1', 10);"
            "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto) VALUES (300, 'F1'), (301, 'F1'),"
            "  (302, 'F1');"
            "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, codice_articolo, quantita,"
            "  stato_riga) VALUES (300, 1, 'A1', 10, 0), (300, 2, 'A1', 4, 0), (301, 1, 'A3', 5, 0),"
            "  (302, 1, 'A1', 5, 1);"
            "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_bolla, data_bolla, data_ricevimento, anno,"
            "  codice_soggetto, codice_causale, responsabile_carico) VALUES"
            "  (500, 'B1', '2025-03-10', '2025-03-10 09:00', '2025', 'F1', NULL, 1);"
            "INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo, descrizione_articolo,"
            "  quantita, id_ordine_fornitore) VALUES (500, 1, 'A1', 'Vite', 12, 300), (500, 2, 'A2', 'Dado', 3, 300),"
            "  (500, 3, 'A3', 'Rondella', 5, 301), (500, 4, 'A1', 'Vite', 50, NULL), (500, 5, 'A1', 'Vite', 9, 302);");
        adesso = QDateTime(QDate(2025, 3, 11), QTime(10, 0));
    }
    // The proposals of note 500 written in one unit of work; the report's id.
    int registra(RowSet& lista, int idRnc = 0) {
        UnitOfWork uow(db());
        const int id = RegistraNonConformita(db(), lista, 500, idRnc);
        uow.commit();
        lista.commitUpdates();
        return id;
    }
    QString righeScritte() {
        return db().scalar<QString>(
            "SELECT string_agg(concat_ws(' ', id_rnc, id_nc, numero_riga, codice_articolo, trim_scale(quantita),"
            "  codice_nc, coalesce(codice_magazzino, '-'), codice_soggetto, codice_origine_nc, chiusa),"
            "  ', ' ORDER BY id_nc, id_nc_rilevata) FROM non_conformita_rilevate");
    }
    QDateTime adesso;
};

// Each row against its own order: 12 over 10 + 10 % gives the excess, an
// article off its order the whole row; no order, or nothing open, nothing;
// a second pass adds nothing.
TEST_F(NonConformitaDDTTest, ProposteRigaPerRigaSulProprioOrdine) {
    RowSet lista = CaricaLista(db(), 500);
    const DatiNota nota = LeggiNota(db(), 500);
    EXPECT_EQ(nota.nomeResponsabile, "Mario Rossi");
    ASSERT_EQ(Proponi(db(), lista, 500, QVariant(), nota, adesso), 2);
    EXPECT_EQ(lista.at(0, "numero_riga").asInteger(), 1);
    EXPECT_EQ(lista.at(0, "quantita").asDecimal(), Decimal(2));
    EXPECT_EQ(lista.at(0, "hint").asString(), MotivoQuantitaSuperiore);
    EXPECT_EQ(lista.at(0, "tipononconformita").asString(), TipoQuantitaDiversa);
    EXPECT_EQ(lista.at(0, "id_ordine_fornitore").asInteger(), 300);
    EXPECT_EQ(lista.at(1, "numero_riga").asInteger(), 2);
    EXPECT_EQ(lista.at(1, "codice_articolo").asString(), "A2");
    EXPECT_EQ(lista.at(1, "descrizione_articolo").asString(), "Dado");
    EXPECT_EQ(lista.at(1, "quantita").asDecimal(), Decimal(3));
    EXPECT_EQ(lista.at(1, "hint").asString(), MotivoArticoloNonInOrdine);
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(lista.at(r, "codice_origine_nc").asString(), "F1");
        EXPECT_EQ(lista.at(r, "nome_rilevatore").asString(), "Mario Rossi");
        EXPECT_EQ(lista.at(r, "data_ora_rilevazione").asDateTime(), adesso);
        EXPECT_FALSE(lista.at(r, "chiusa").asBoolean());
        EXPECT_TRUE(lista.value(r, "id_rnc").isNull());
        EXPECT_EQ(StatoNc(lista, r), 0);
    }
    EXPECT_EQ(Proponi(db(), lista, 500, QVariant(), nota, adesso), 0);

    // At 20 % the 12 fits.
    db().exec("UPDATE articoli_x_fornitore SET tolleranza_percent = 20");
    RowSet altra = CaricaLista(db(), 500);
    EXPECT_EQ(Proponi(db(), altra, 500, QVariant(), nota, adesso), 1);
    EXPECT_EQ(altra.at(0, "hint").asString(), MotivoArticoloNonInOrdine);
}

// Every row needs a code, named by its position.
TEST_F(NonConformitaDDTTest, OgniRigaVuoleIlCodice) {
    RowSet lista = CaricaLista(db(), 500);
    Proponi(db(), lista, 500, QVariant(), LeggiNota(db(), 500), adesso);
    struct Caso {
        QVariant primo, secondo;
        QString messaggio;
    };
    for (const Caso& c : {Caso{QVariant(), "NC01", ErroreCodiceRiga + "1"}, Caso{"NC01", " ", ErroreCodiceRiga + "2"},
                          Caso{"NC01", "NC02", QString()}}) {
        lista.setValue(0, "codice_nc", c.primo);
        lista.setValue(1, "codice_nc", c.secondo);
        QString messaggio;
        try {
            ControllaCodici(lista);
        } catch (const EKvaValidation& e) {
            messaggio = e.messaggio();
        }
        EXPECT_EQ(messaggio, c.messaggio);
    }
}

// A new report under the fiscal year's counter, detected by the note's
// operator; the rows numbered 1, 2, 3 (a duplicate too), with the subject,
// the warehouse of the bill of materials where empty; a row added later to
// the same report takes 4.
TEST_F(NonConformitaDDTTest, RegistraNuovoRapportoENumera) {
    RowSet lista = CaricaLista(db(), 500);
    const DatiNota nota = LeggiNota(db(), 500);
    Proponi(db(), lista, 500, QVariant(), nota, adesso);
    Duplica(lista, 0, QVariant(), nota, adesso);
    lista.setValue(1, "codice_magazzino", "AI00");
    for (int r = 0; r < 3; ++r) lista.setValue(r, "codice_nc", "NC01");
    EXPECT_EQ(registra(lista), 202500001);
    EXPECT_EQ(db().scalar<QString>("SELECT id_rnc || ' ' || responsabile_rilevazione FROM rapporti_nc"),
              "202500001 1");
    EXPECT_EQ(righeScritte(), "202500001 1 1 A1 2 NC01 MNC F1 F1 f, 202500001 2 2 A2 3 NC01 AI00 F1 F1 f,"
                              " 202500001 3 1 A1 2 NC01 MNC F1 F1 f");
    EXPECT_EQ(db().scalar<int>("SELECT count(DISTINCT id_nc_rilevata) FROM non_conformita_rilevate"
                               " WHERE id_ddt_ingresso = 500"),
              3);

    RowSet letta = CaricaLista(db(), 500);
    ASSERT_EQ(letta.rowCount(), 3);
    EXPECT_EQ(letta.at(0, "nome_rilevatore").asString(), "Mario Rossi");
    EXPECT_EQ(letta.at(0, "dnc").asString(), "Documentale");
    EXPECT_EQ(StatoNc(letta, 0), 1);
    NuovaNonConformita n;
    n.idRnc = 202500001;
    n.idDDT = 500;
    n.codiceArticolo = "A3";
    n.quantita = 1;
    n.rilevazione = adesso;
    const int r = Accoda(letta, n);
    letta.setValue(r, "codice_nc", "NC02");
    EXPECT_EQ(registra(letta, 202500001), 202500001);
    EXPECT_EQ(db().scalar<QString>("SELECT id_nc || ' ' || codice_articolo || ' ' || coalesce(codice_magazzino, '-')"
                                   " FROM non_conformita_rilevate WHERE codice_nc = 'NC02'"),
              "4 A3 -");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM rapporti_nc"), 1);
}

// A report opened meanwhile for the note by another station is the one the
// rows join; a row another station changed since it was read refuses the
// save and nothing is written.
TEST_F(NonConformitaDDTTest, AltraPostazione) {
    RowSet lista = CaricaLista(db(), 500);
    Proponi(db(), lista, 500, QVariant(), LeggiNota(db(), 500), adesso);
    lista.setValue(0, "codice_nc", "NC01");
    lista.setValue(1, "codice_nc", "NC01");
    auto altra = altraConnessione();
    altra->exec("SELECT ingresso_materiale_non_conforme(500, -2, 1, 'NC02', now()::timestamp, 'A3', 'MNC')");
    EXPECT_EQ(registra(lista), 202500001);
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(id_rnc || ':' || id_nc, ' ' ORDER BY id_nc)"
                                   " FROM non_conformita_rilevate"),
              "202500001:1 202500001:2 202500001:3");

    RowSet letta = CaricaLista(db(), 500);
    altra->exec("UPDATE non_conformita_rilevate SET chiusa = true WHERE id_nc = 2");
    letta.setValue(0, "quantita", 7);
    letta.setValue(1, "quantita", 7);
    {
        UnitOfWork uow(db());
        EXPECT_THROW(RegistraNonConformita(db(), letta, 500, 202500001), ERecordModificato);
    }
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM non_conformita_rilevate WHERE quantita = 7"), 0);
}

// Rows dragged from the note's rows grid: one per row with an article, the
// row's quantity and revision (none stays none), no reason.
TEST_F(NonConformitaDDTTest, RigheTrascinateDallaNota) {
    RowSet righe = db().query("SELECT id_ddt_ingresso, numero_riga, codice_articolo, descrizione_articolo,"
                              "       revisione_articolo, quantita, id_ordine_fornitore"
                              "  FROM ddt_ingresso_righe WHERE id_ddt_ingresso = 500 ORDER BY numero_riga");
    righe.setValue(2, "codice_articolo", QVariant());
    const PayloadRegistro p = mimeRegistro::daRowSet("gridRigheDBTableView1", righe, {"numero_riga"}, {0, 2, 3});
    RowSet lista = CaricaLista(db(), 500);
    ASSERT_EQ(AccodaRigheNota(lista, p, 500, 202500009, LeggiNota(db(), 500), adesso), 2);
    EXPECT_EQ(lista.at(0, "numero_riga").asInteger(), 1);
    EXPECT_EQ(lista.at(0, "quantita").asDecimal(), Decimal(12));
    EXPECT_EQ(lista.at(0, "id_ordine_fornitore").asInteger(), 300);
    EXPECT_EQ(lista.at(0, "id_rnc").asInteger(), 202500009);
    EXPECT_TRUE(lista.value(0, "revisione_articolo").isNull());
    EXPECT_EQ(lista.at(0, "hint").asString(), "");
    EXPECT_EQ(lista.at(0, "tipononconformita").asString(), TipoNessuno);
    EXPECT_EQ(lista.at(1, "numero_riga").asInteger(), 4);
    EXPECT_TRUE(lista.value(1, "id_ordine_fornitore").isNull());
}

}  // namespace
