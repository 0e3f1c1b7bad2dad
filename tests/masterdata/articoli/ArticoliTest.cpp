/*
 * Exercises the article master-data functions against a database: defaults for a new row,
 * normalisation, the inverted purchase multiplier, save checks, guarded fields, deletion,
 * revisions and cloning. Tests that need stored data seed it with plain SQL through the fixture,
 * call the function, then read the tables or the RowSet back. Writing functions run inside a
 * UnitOfWork, and their changes last only if commit is called before it goes out of scope.
 * Refusals arrive in two ways, as returned text or as exceptions, and the tests pin both the
 * wording and which reason comes first when several apply.
 */
#include "core/Gestione.h"
#include "db/Errors.h"
#include "masterdata/articoli/Articoli.h"
#include "masterdata/articoli/TNoModFieldsList.h"
#include "support/DbTest.h"
#include <gtest/gtest.h>

namespace articoli_test {

using namespace articoli;

// Turns a thrown EKvaError into its text, so that a refusal and an acceptance can be compared in
// one table: an empty result means f returned normally. An exception of an unrelated type is not
// caught here and fails the calling test.
QString testoEccezione(const std::function<void()>& f) {
    try {
        f();
    } catch (const EKvaError& e) {
        return e.messaggio();
    }
    return {};
}

// The seeding helpers write straight to the tables, so a test's starting state does not depend on
// the functions it checks. The exception is salva, which goes through the save under test.
class ArticoliTest : public DbTest {
protected:
    // The single :codice binding fills both the key and the description, so code MOV1 gets the
    // description "Articolo MOV1". Unit PZ and warehouse AI00 are fixed; tests vary just the class
    // when it matters.
    void inserisciArticolo(const QString& codice, const QString& classe = "MP") {
        db().exec("INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
                  " codice_unita_misura, magazzino_destinazione)"
                  " VALUES (:codice, 'Articolo ' || :codice, :classe, 'PZ', 'AI00')",
                  {{"codice", codice}, {"classe", classe}});
    }
    void movimento(const QString& codice) {
        db().exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento)"
                  " VALUES (:codice, 'AI00', 1)",
                  {{"codice", codice}});
    }
    // The order code is derived from the article, for example C-COMM for COMM, so a second call
    // for the same article would repeat the same code.
    void commessa(const QString& codice) {
        db().exec("INSERT INTO commesse (codice_commessa, codice_articolo) VALUES ('C-' || :codice, :codice)",
                  {{"codice", codice}});
    }
    // Every call adds its row to the one order 77. ON CONFLICT DO NOTHING lets the header insert
    // be repeated, and the row number is the current row count plus one: three calls give rows 1,
    // 2 and 3. Deleting rows between calls could make a number come up twice.
    void rigaOrdineCliente(const QString& codice) {
        db().exec("INSERT INTO ordini_clienti (id_ordine_cliente) VALUES (77) ON CONFLICT DO NOTHING");
        db().exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, codice_articolo)"
                  " VALUES (77, (SELECT count(*) + 1 FROM ordini_clienti_righe), :codice)",
                  {{"codice", codice}});
    }
    // The statement must use the :codice placeholder, since that is the one value bound here.
    int conta(const TestoSql& sql, const QString& codice) {
        return db().scalar<int>(sql, {{"codice", codice}});
    }
    // Writes the article rows through the window's own part of the save.
    void salva(RowSet& articolo) {
        gestione::ParteSalvataggio parte = parteArticolo(articolo);
        gestione::ChiaviRecord chiavi;
        UnitOfWork uow(db());
        parte.scrivi(uow, chiavi);
        uow.commit();
        // Confirmed only after the commit has succeeded. If scrivi or commit throws, this line is
        // not reached, so the RowSet is not told that its changes are stored.
        parte.conferma();
    }
};

// ---- New article, normalisation ---------------------------------------------

TEST_F(ArticoliTest, NuovoArticoloHaIPredefinitiEIlCodiceIvaPiuRecente) {
    // With no dated VAT code to choose from, the new row has a null code and a rate of 20. Once
    // dated codes exist, code and rate must come from the same record.
    RowSet articolo;
    int r = nuovoArticolo(db(), articolo);
    EXPECT_EQ(articolo.stato(r), RowSet::Stato::Inserita);
    // These flags must hold an explicit false: a null fails the check just as a true would.
    for (const char* campo : {"soggetto_a_controllo", "tracciabile", "codice_da_attualizzare", "fittizio",
                              "flag_richiede_stampa_etichette"})
        EXPECT_FALSE(articolo.value(r, campo).isNull() || articolo.at(r, campo).asBoolean()) << campo;
    EXPECT_TRUE(articolo.at(r, "bene_materiale").asBoolean());
    for (const char* campo : {"caratteristica", "quantita_minima", "quantita_massima"})
        EXPECT_EQ(articolo.at(r, campo).asDecimal(), Decimal(0)) << campo;
    EXPECT_EQ(articolo.at(r, "quantita_x_confezione").asDecimal(), Decimal(1));
    EXPECT_EQ(articolo.at(r, "tipo_etichetta_ingresso").asString(), "Tipo A");
    EXPECT_TRUE(articolo.value(r, "codice_iva").isNull());
    EXPECT_EQ(articolo.at(r, "percentuale_iva").asDecimal(), Decimal(20));

    // The code with the newest date of force wins; one without a date never.
    db().exec("INSERT INTO codici_iva (codice_iva, iva, data_vigore) VALUES"
              " ('V20', 20, '2010-01-01'), ('V22', 22, '2013-10-01'), ('VND', 4, NULL)");
    // VND is the awkward case. In a descending sort that puts nulls first it would come out on top
    // and give a rate of 4, whereas V22, dated 2013, has to beat V20, dated 2010.
    RowSet altro;
    r = nuovoArticolo(db(), altro);
    EXPECT_EQ(altro.at(r, "codice_iva").asString(), "V22");
    EXPECT_EQ(altro.at(r, "percentuale_iva").asDecimal(), Decimal(22));
}

// Blank codes split into two groups: VAT code and account take the context's values, the other
// codes become null. The wastage percentage and the multiplier, not set by the test, must end at 0
// and 1.
TEST_F(ArticoliTest, NormalizzazioneCompletaSoloICampiVuoti) {
    RowSet articolo;
    const int r = nuovoArticolo(db(), articolo);
    for (const char* campo : {"magazzino_destinazione", "proprietario_articolo", "codice_categoria_articolo",
                              "codice_classe_articolo", "codice_unita_misura", "codice_classe_acquisto",
                              "codice_um_moltiplicatore", "codice_articolo_equivalente", "codice_iva", "codice_conto"})
        articolo.setValue(r, campo, QString(""));
    articolo.setValue(r, "percentuale_iva", QVariant());
    // These values differ from the ones stored for COMPLETO further down (V10, 10 and 30.01), so
    // an unwanted overwrite there would show up.
    ContestoArticolo contesto{"V22", Decimal(22), "20.01", true};
    normalizza(articolo, r, contesto);

    EXPECT_EQ(articolo.at(r, "percentuale_sfrido").asDecimal(), Decimal(0));
    // Null is ruled out separately from the value, so that a null read as zero cannot pass for a
    // stored zero.
    EXPECT_FALSE(articolo.value(r, "percentuale_sfrido").isNull());
    EXPECT_EQ(articolo.at(r, "moltiplicatore_di_misura").asDecimal(), Decimal(1));
    for (const char* campo : {"magazzino_destinazione", "proprietario_articolo", "codice_categoria_articolo",
                              "codice_classe_articolo", "codice_unita_misura", "codice_classe_acquisto",
                              "codice_um_moltiplicatore", "codice_articolo_equivalente"})
        EXPECT_TRUE(articolo.value(r, campo).isNull()) << campo;
    EXPECT_EQ(articolo.at(r, "codice_iva").asString(), "V22");
    EXPECT_EQ(articolo.at(r, "percentuale_iva").asDecimal(), Decimal(22));
    EXPECT_EQ(articolo.at(r, "codice_conto").asString(), "20.01");
    EXPECT_TRUE(articolo.at(r, "articolo_con_dipendenza_in_ordine").asBoolean());

    // What the row already holds stays, and a complete stored row is left
    // unmodified (a load must not mark the window as changed).
    db().exec("INSERT INTO codici_iva (codice_iva, iva) VALUES ('V10', 10)");
    inserisciArticolo("COMPLETO");
    db().exec("UPDATE articoli SET codice_iva = 'V10', percentuale_iva = 10, codice_conto = NULL,"
              " percentuale_sfrido = 3 WHERE codice_articolo = 'COMPLETO'");
    // The account is created before the article refers to it, which is why codice_conto is set in
    // a second update.
    db().exec("INSERT INTO piano_conti (codice_conto) VALUES ('30.01')");
    db().exec("UPDATE articoli SET codice_conto = '30.01' WHERE codice_articolo = 'COMPLETO'");
    RowSet letto = leggiArticolo(db(), "COMPLETO");
    // The row was just read, so its state starts unchanged. Writing a default over a field that is
    // already filled would break the state check or the value checks that follow.
    normalizza(letto, 0, contesto);
    EXPECT_EQ(letto.stato(0), RowSet::Stato::Invariata);
    EXPECT_EQ(letto.at(0, "codice_iva").asString(), "V10");
    EXPECT_EQ(letto.at(0, "percentuale_sfrido").asDecimal(), Decimal(3));
}

// The configuration key is matched with its exact capitals. The lower-case row holding 99.99 is
// ignored and the fallback 20.01 stays; the row spelled CodiceContoDefault then replaces it with
// 40.02.
TEST_F(ArticoliTest, ContoPredefinitoDallaConfigurazioneConChiaveEsatta) {
    EXPECT_EQ(contoPredefinito(db()), "20.01");
    db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
              " VALUES ('Contabilita', '*', 'codicecontodefault', '99.99')");
    EXPECT_EQ(contoPredefinito(db()), "20.01");
    db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
              " VALUES ('Contabilita', '*', 'CodiceContoDefault', '40.02')");
    EXPECT_EQ(contoPredefinito(db()), "40.02");
}

// ---- Purchase multiplier -----------------------------------------------------

TEST(ArticoliMoltiplicatore, MostratoDalValoreMemorizzato) {
    // The value shown is the reciprocal of the stored one, rounded to the given decimals and
    // without trailing zeros. For 0.08333333 the division gives about 12.0000005, which rounds to
    // 12 at six decimals and at two; 0.3 gives 3.333333 or 3.33. Null, zero, empty and non-numeric
    // values show 1, which also avoids dividing by zero.
    struct Caso { QVariant memorizzato; int decimali; const char* atteso; };
    const Caso casi[] = {
        {QVariant(), 6, "1"},
        {QVariant::fromValue(Decimal(0)), 6, "1"},
        {QVariant("abc"), 6, "1"},
        {QVariant(""), 6, "1"},
        {QVariant::fromValue(Decimal("0.08333333")), 6, "12"},
        {QVariant::fromValue(Decimal("0.08333333")), 2, "12"},
        {QVariant::fromValue(Decimal("0.5")), 6, "2"},
        {QVariant::fromValue(Decimal("0.3")), 6, "3.333333"},
        {QVariant::fromValue(Decimal("0.3")), 2, "3.33"},
        {QVariant("0.25"), 6, "4"},
        {QVariant(0.2), 6, "5"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(moltiplicatoreMostrato(c.memorizzato, c.decimali).toString(), c.atteso)
            << c.memorizzato.toString().toStdString() << " a " << c.decimali;
}

// A typed multiplier must be strictly positive because it is stored as a reciprocal. Comma and
// point both work as the decimal separator and surrounding blanks are tolerated, but a second
// separator makes the text invalid.
TEST(ArticoliMoltiplicatore, DigitatoValidoSoloSeNumeroMaggioreDiZero) {
    struct Caso { const char* testo; bool valido; };
    // The first entry names Caso because the list's element type is deduced from it; the remaining
    // braces are then converted to that type.
    for (auto [testo, valido] : {Caso{"12", true}, {"0.5", true}, {"1,5", true}, {" 3 ", true}, {"0", false},
                                 {"0.0", false}, {"-1", false}, {"", false}, {"abc", false}, {"1.2.3", false}})
        EXPECT_EQ(moltiplicatoreValido(testo), valido) << testo;
    // The result is dereferenced without a check, so the text used here has to be one that parses.
    // The comma comes back as a point.
    EXPECT_EQ(moltiplicatoreDigitato("1,5")->toString(), "1.5");
}

TEST_F(ArticoliTest, MoltiplicatoreDodiciMemorizzatoComeUnDodicesimoERilettoComeDodici) {
    inserisciArticolo("MOLT");
    RowSet articolo = leggiArticolo(db(), "MOLT");
    // The user's 12 is inverted before it enters the row, so the column receives roughly 0.0833
    // and not 12.
    articolo.setValue(0, "moltiplicatore_di_misura", QVariant::fromValue(moltiplicatoreMemorizzato(Decimal(12))));
    salva(articolo);

    const Decimal memorizzato = db().scalar<Decimal>("SELECT moltiplicatore_di_misura FROM articoli"
                                                     " WHERE codice_articolo = 'MOLT'");
    // One twelfth has no exact decimal form, so the stored digits are not compared directly.
    // Multiplying back and rounding to six places absorbs the loss: 0.08333333 times 12 is
    // 0.99999996, which becomes 1.
    EXPECT_EQ(memorizzato.multiply(Decimal(12), 6, Decimal::Rounding::HalfAwayFromZero), Decimal(1));
    RowSet riletto = leggiArticolo(db(), "MOLT");
    EXPECT_EQ(moltiplicatoreMostrato(riletto.value(0, "moltiplicatore_di_misura"), 6).toString(), "12");
    EXPECT_EQ(moltiplicatoreMostrato(riletto.value(0, "moltiplicatore_di_misura"), 2).toString(), "12");
    // A multiplier that is not a whole number comes back as typed too.
    EXPECT_EQ(moltiplicatoreMostrato(QVariant::fromValue(moltiplicatoreMemorizzato(Decimal("2.5"))), 6).toString(),
              "2.5");
}

// ---- Checks of the save -------------------------------------------------------

TEST_F(ArticoliTest, ValidaNellOrdineConITestiEsatti) {
    // The cases fix the order of the checks: warehouse, code length, class, then serial numbers.
    // The first case breaks the first three rules at once and must report the warehouse; the
    // second breaks two and must report the code. A three-character code is refused and a
    // four-character one passes. An empty expected text means that valida threw nothing.
    struct Caso {
        const char* codice;
        const char* magazzino;
        const char* classe;
        bool tracciabile;
        bool generaSn;
        const char* atteso;
    };
    const Caso casi[] = {
        {"ABC", "", "", false, false, "Errore: Inserire il Magazzino per l'articolo"},
        {"ABC", "AI00", "", false, false, "Attenzione: il Codice Articolo deve superare 4 caratteri"},
        {"", "AI00", "MP", false, false, "Attenzione: il Codice Articolo deve superare 4 caratteri"},
        {"ABCD", "AI00", "", false, false, "Attenzione: Inserire la classe per l'articolo"},
        {"ABCD", "AI00", "MP", false, true, "Articolo Serializzato: Deve essere anche Tracciabile"},
        {"ABCD", "AI00", "MP", true, true, ""},
        {"ABCD", "AI00", "MP", false, false, ""},
    };
    for (const Caso& c : casi) {
        // A fresh row for each case keeps values from the previous one out of the check.
        RowSet articolo;
        const int r = nuovoArticolo(db(), articolo);
        articolo.setValue(r, "codice_articolo", QString(c.codice));
        articolo.setValue(r, "magazzino_destinazione", QString(c.magazzino));
        articolo.setValue(r, "codice_classe_articolo", QString(c.classe));
        articolo.setValue(r, "tracciabile", c.tracciabile);
        EXPECT_EQ(testoEccezione([&] { valida(articolo, r, c.generaSn); }), c.atteso) << c.codice << " " << c.classe;
    }
}

// ---- Guarded fields ---------------------------------------------------------------

TEST_F(ArticoliTest, CampiProtettiSegnalanoIlPrimoCampoCambiatoConEntrambiIValori) {
    // The class ALT is created so that the article can later be switched to a class that exists.
    db().exec("INSERT INTO classi_articolo (codice_classe_articolo, nome_classe_articolo, id_tipo_classe_articolo)"
              " VALUES ('ALT', 'Altra', 0)");
    inserisciArticolo("GUARD");
    RowSet articolo = leggiArticolo(db(), "GUARD");
    // The list is given the address of articolo, so later setValue calls are visible to it without
    // registering the fields again. The RowSet must therefore outlive the list, as the order of
    // declaration ensures here.
    TNoModFieldsList campi;
    campi.AggiungiCampo("codice_unita_misura", "Unita di Misura", &articolo);
    campi.AggiungiCampo("codice_articolo", "Codice Articolo", &articolo);
    campi.AggiungiCampo("codice_classe_articolo", "Classe Articolo", &articolo);
    campi.AggiungiCampo("tracciabile", "Tracciabilità Articolo", &articolo);
    campi.AggiungiCampo("bene_materiale", "Bene Materiale", &articolo);
    EXPECT_EQ(campi.Campo("tracciabile")->ValoreMemorizzato, "");
    // Takes the reference values that VerificaModifiche compares against, so it has to run after
    // the row is loaded and before it is edited. Until then a field's stored value is empty.
    // Booleans are kept as the texts True and False, which also appear in the message.
    campi.MemorizzaValori();
    EXPECT_EQ(campi.Campo("codice_classe_articolo")->ValoreMemorizzato, "MP");
    EXPECT_EQ(campi.Campo("tracciabile")->ValoreMemorizzato, "False");
    EXPECT_EQ(campi.Campo("bene_materiale")->ValoreMemorizzato, "True");
    EXPECT_NO_THROW(campi.VerificaModifiche());

    // Two guarded fields change together, and the one added to the list first is reported. Adding
    // the fields in another order would change which message the user sees.
    articolo.setValue(0, "codice_classe_articolo", QString("ALT"));
    articolo.setValue(0, "tracciabile", true);
    EXPECT_EQ(testoEccezione([&] { campi.VerificaModifiche(); }),
              "Non è possibile Modificare il campo Classe Articolo in quanto presenta Movimenti\r\n"
              "Valore Corrente: ALT Valore nel database: MP");
    // Putting the original value back clears the class: values are compared, not the fact that the
    // field was edited. The change to tracciabile, hidden until now, becomes the first one found.
    articolo.setValue(0, "codice_classe_articolo", QString("MP"));
    EXPECT_EQ(testoEccezione([&] { campi.VerificaModifiche(); }),
              "Non è possibile Modificare il campo Tracciabilità Articolo in quanto presenta Movimenti\r\n"
              "Valore Corrente: True Valore nel database: False");
    // A value emptied is a change as well.
    articolo.setValue(0, "tracciabile", false);
    // The null appears in the message as empty text, which leaves two spaces after "Valore
    // Corrente:".
    articolo.setValue(0, "codice_unita_misura", QVariant());
    EXPECT_EQ(testoEccezione([&] { campi.VerificaModifiche(); }),
              "Non è possibile Modificare il campo Unita di Misura in quanto presenta Movimenti\r\n"
              "Valore Corrente:  Valore nel database: PZ");
}

// Motivo gives a reason only for a registered field and only while the list is read-only. No
// reference values are taken first, and the text carries no values, unlike the message of
// VerificaModifiche. An unregistered field yields an empty reason and a null Campo, so callers
// must check the pointer.
TEST_F(ArticoliTest, MotivoDelCampoBloccatoSoloInSolaLettura) {
    inserisciArticolo("GUARD");
    RowSet articolo = leggiArticolo(db(), "GUARD");
    TNoModFieldsList campi;
    campi.AggiungiCampo("codice_classe_articolo", "Classe Articolo", &articolo);
    EXPECT_EQ(campi.Motivo("codice_classe_articolo"), "");
    campi.ImpostaSolaLettura(true);
    EXPECT_EQ(campi.Motivo("codice_classe_articolo"),
              "Non è possibile Modificare il campo Classe Articolo in quanto presenta Movimenti");
    EXPECT_EQ(campi.Motivo("descrizione_articolo"), "");
    EXPECT_EQ(campi.Campo("descrizione_articolo"), nullptr);
}

TEST_F(ArticoliTest, ArticoloMovimentatoConAlmenoUnMovimento) {
    inserisciArticolo("MOV1");
    EXPECT_FALSE(ArticoloMovimentato(db(), "MOV1"));
    movimento("MOV1");
    EXPECT_TRUE(ArticoloMovimentato(db(), "MOV1"));
    // MOV is a prefix of the article that has a movement, so this proves that the whole code is
    // compared.
    EXPECT_FALSE(ArticoloMovimentato(db(), "MOV"));
}

// ---- Save of the article row ------------------------------------------------------

TEST_F(ArticoliTest, ParteArticoloInserisceERinominaSenzaScrivereLaClasse) {
    RowSet articolo;
    const int r = nuovoArticolo(db(), articolo);
    articolo.setValue(r, "codice_articolo", QString("NUOVO1"));
    articolo.setValue(r, "magazzino_destinazione", QString("AI00"));
    articolo.setValue(r, "codice_classe_articolo", QString("SL"));
    // The class name belongs to the classes table and is in the row for display. Changing it must
    // neither break the insert nor reach classi_articolo, where SL has to remain "Semilavorato".
    articolo.setValue(r, "nome_classe_articolo", QString("non scritto"));
    salva(articolo);
    // After the write is confirmed the row no longer counts as pending, so a second save would not
    // insert the article again.
    EXPECT_FALSE(articolo.hasPendingUpdates());
    EXPECT_EQ(conta("SELECT count(*) FROM articoli WHERE codice_articolo = :codice AND bene_materiale"
                    " AND tipo_etichetta_ingresso = 'Tipo A'", "NUOVO1"), 1);
    EXPECT_EQ(
        db().scalar<QString>("SELECT nome_classe_articolo FROM classi_articolo WHERE codice_classe_articolo='SL'"),
        "Semilavorato");

    // Without movements the code may change: the row is found by the old one,
    // and its own rows follow it.
    db().exec("INSERT INTO attributi_articoli (codice_attributo) VALUES ('COL')");
    db().exec("INSERT INTO attributi_x_articolo VALUES ('NUOVO1', 'COL', 'rosso')");
    // The article is read again so that the rename starts from a stored row and is written as an
    // update, not as an insert.
    RowSet letto = leggiArticolo(db(), "NUOVO1");
    letto.setValue(0, "codice_articolo", QString("NUOVO2"));
    salva(letto);
    EXPECT_EQ(conta("SELECT count(*) FROM articoli WHERE codice_articolo = :codice", "NUOVO1"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM attributi_x_articolo WHERE codice_articolo = :codice", "NUOVO2"), 1);
}

// ---- Delete --------------------------------------------------------------------------

TEST_F(ArticoliTest, MotivoNonEliminabileDaIlPrimoMotivoNellOrdine) {
    const QString movimenti =
        "Impossibile Eliminare l'Articolo Selezionato perchè presenta \r\nMovimenti di Magazzino";
    const QString commesse =
        "Impossibile Eliminare l'Articolo Selezionato perchè presenta \r\ndelle commesse di produzione";
    const QString ordini =
        "Impossibile Eliminare l'Articolo Selezionato perchè è presente \r\nnegli ordini cliente";
    // Every blocked article has its expected reason plus all those of lower priority: TUTTI has
    // movements, production orders and customer orders, COMM has the last two, ORDI just the
    // customer order. The results therefore show precedence as well as detection, and LIBERO shows
    // that an empty text means it can be deleted.
    for (const char* c : {"LIBERO", "TUTTI", "COMM", "ORDI"}) inserisciArticolo(c);
    movimento("TUTTI");
    commessa("TUTTI");
    rigaOrdineCliente("TUTTI");
    commessa("COMM");
    rigaOrdineCliente("COMM");
    rigaOrdineCliente("ORDI");
    EXPECT_EQ(motivoNonEliminabile(db(), "LIBERO"), "");
    EXPECT_EQ(motivoNonEliminabile(db(), "TUTTI"), movimenti);
    EXPECT_EQ(motivoNonEliminabile(db(), "COMM"), commesse);
    EXPECT_EQ(motivoNonEliminabile(db(), "ORDI"), ordini);
}

TEST_F(ArticoliTest, EliminaTogliRevisioniRigheFasiCostiESatelliti) {
    inserisciArticolo("PADRE", "SL");
    inserisciArticolo("FIGLIO");
    db().exec("INSERT INTO attributi_articoli (codice_attributo) VALUES ('COL')");
    db().exec("INSERT INTO attributi_x_articolo VALUES ('PADRE', 'COL', 'blu')");
    db().exec("INSERT INTO costi_x_articolo (codice_articolo, revisione_articolo) VALUES ('PADRE', 0)");
    // Declared outside the block because the id of revision 0 is needed after that unit of work
    // has ended, to attach a component and an operation to it.
    int id0 = 0;
    {
        UnitOfWork uow(db());
        id0 = creaRevisione(uow, "PADRE", 0, "AI00");
        creaRevisione(uow, "PADRE", 1, "AI00");
        uow.commit();
    }
    db().exec("INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo) VALUES (:id, 10, 'FIGLIO')",
              {{"id", id0}});
    db().exec("INSERT INTO attivita_x_distinta_base (id_distinta, fase) VALUES (:id, 10)", {{"id", id0}});

    UnitOfWork uow(db());
    // The caller passes the row version it has read, and an empty return means the deletion went
    // through. The commit is still the caller's job.
    EXPECT_EQ(elimina(uow, "PADRE", TipoArticolo.leggiVersione(db(), QString("PADRE"))), "");
    uow.commit();
    // A table name cannot be a bound parameter, so the statement is composed as text, here from a
    // fixed list of names.
    for (const char* tabella : {"articoli", "distinta_base", "costi_x_articolo", "attributi_x_articolo"})
        EXPECT_EQ(db().scalar<int>(SqlDinamico(QString("SELECT count(*) FROM %1 WHERE codice_articolo='PADRE'")
                                                   .arg(tabella))),
                  0)
            << tabella;
    // These counts need no filter, because the rows this test puts in the three tables all hang
    // from PADRE's revisions. The categories were added by creaRevisione itself.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_x_distinta_base"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM attivita_x_distinta_base"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM categorie_lavorazioni_x_distinta"), 0);
    // The component used in the deleted bill of materials is an article of its own and must
    // survive.
    EXPECT_EQ(conta("SELECT count(*) FROM articoli WHERE codice_articolo = :codice", "FIGLIO"), 1);
}

TEST_F(ArticoliTest, EliminaRifiutataDaUnDocumentoNonToglieNulla) {
    // Covers two kinds of refusal. A customer order is found by elimina's own check and comes back
    // as text, while use as a component is stopped by the database and comes back as an exception.
    inserisciArticolo("VENDUTO", "SL");
    {
        UnitOfWork uow(db());
        creaRevisione(uow, "VENDUTO", 0, "AI00");
        uow.commit();
    }
    rigaOrdineCliente("VENDUTO");
    // Also a component of another article's bill of materials keeps it.
    inserisciArticolo("COMPONENTE");
    inserisciArticolo("ASSIEME", "PR");
    {
        UnitOfWork uow(db());
        const int id = creaRevisione(uow, "ASSIEME", 0, "AI00");
        uow.db().exec("INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo)"
                      " VALUES (:id, 10, 'COMPONENTE')",
                      {{"id", id}});
        uow.commit();
    }
    {
        // The window's reason, read under the article's lock.
        UnitOfWork uow(db());
        EXPECT_EQ(elimina(uow, "VENDUTO", TipoArticolo.leggiVersione(db(), QString("VENDUTO"))),
                  "Impossibile Eliminare l'Articolo Selezionato perchè è presente \r\nnegli ordini cliente");
        // Committing after a refusal is deliberate: it shows that elimina had removed nothing
        // before it returned the reason, since a partial deletion would become permanent here.
        uow.commit();
    }
    // State 23503 is the SQL code for a foreign key violation. The exception leaves the block
    // before commit, so the unit of work is rolled back. ADD_FAILURE catches the opposite case, in
    // which the deletion goes through without an error.
    try {
        UnitOfWork uow(db());
        elimina(uow, "COMPONENTE", TipoArticolo.leggiVersione(db(), QString("COMPONENTE")));
        uow.commit();
        ADD_FAILURE() << "COMPONENTE eliminato";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "23503");
    }
    for (const char* codice : {"VENDUTO", "COMPONENTE"})
        EXPECT_EQ(conta("SELECT count(*) FROM articoli WHERE codice_articolo = :codice", codice), 1) << codice;
    // The revision is checked as well as the article, because a deletion that stopped halfway
    // could have removed it and left the article row in place.
    EXPECT_EQ(conta("SELECT count(*) FROM distinta_base WHERE codice_articolo = :codice", "VENDUTO"), 1);
}

TEST_F(ArticoliTest, EliminaDiUnArticoloGiaEliminatoDaAltri) {
    inserisciArticolo("ALTRI");
    // The version is taken while the row exists and the row is then removed directly, as another
    // user would do. A vanished article must raise ERecordModificato, not return a reason or pass
    // as a successful deletion.
    const QVariant versione = TipoArticolo.leggiVersione(db(), QString("ALTRI"));
    db().exec("DELETE FROM articoli WHERE codice_articolo = 'ALTRI'");
    UnitOfWork uow(db());
    EXPECT_THROW(elimina(uow, "ALTRI", versione), ERecordModificato);
}

// ---- Revisions -----------------------------------------------------------------------

TEST_F(ArticoliTest, CreaRevisioneConUnaCategoriaPerTipologiaNellaStessaUnitaDiLavoro) {
    // The same revision is created twice, first without a commit and then with one. After the
    // first attempt neither the revision nor its categories may remain, which shows that both are
    // written in the caller's unit of work.
    inserisciArticolo("DIST", "SL");
    EXPECT_FALSE(EsisteDistintaArticolo(db(), "DIST"));
    {
        UnitOfWork uow(db());
        creaRevisione(uow, "DIST", 0, "AI00");
        // Rolled back with the save that made it.
    }
    EXPECT_FALSE(EsisteDistintaArticolo(db(), "DIST"));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM categorie_lavorazioni_x_distinta"), 0);

    UnitOfWork uow(db());
    const int id = creaRevisione(uow, "DIST", 0, "AI00");
    uow.commit();
    EXPECT_TRUE(esisteRevisione(db(), "DIST", 0));
    EXPECT_FALSE(esisteRevisione(db(), "DIST", 1));
    EXPECT_TRUE(EsisteDistintaArticolo(db(), "DIST"));
    RowSet rev = db().query("SELECT * FROM distinta_base WHERE id_distinta = :id", {{"id", id}});
    // Stops the test here if the row is missing, so that the reads at index 0 never touch an empty
    // result.
    ASSERT_EQ(rev.rowCount(), 1);
    EXPECT_EQ(rev.at(0, "revisione_articolo").asInteger(), 0);
    EXPECT_EQ(rev.at(0, "quantita_etichetta").asInteger(), 1);
    EXPECT_EQ(rev.at(0, "codice_magazzino").asString(), "AI00");
    EXPECT_FALSE(rev.value(0, "data_ora_revisione").isNull());
    RowSet categorie = db().query("SELECT tipologia_lavorazione, tempo_standard FROM categorie_lavorazioni_x_distinta"
                                  " WHERE id_distinta = :id ORDER BY tipologia_lavorazione",
                                  {{"id", id}});
    // One category is expected for each of the types 0 and 2, with a standard time of zero. The
    // query sorts by type, so the indexes below are stable.
    ASSERT_EQ(categorie.rowCount(), 2);
    EXPECT_EQ(categorie.at(0, "tipologia_lavorazione").asInteger(), 0);
    EXPECT_EQ(categorie.at(1, "tipologia_lavorazione").asInteger(), 2);
    EXPECT_EQ(categorie.at(1, "tempo_standard").asDecimal(), Decimal(0));
}

// ---- Cloning (server function) ------------------------------------------------------------

TEST_F(ArticoliTest, CopiaArticoloCopiaRigaAttributiMarcheEFornitori) {
    inserisciArticolo("ORIG", "SL");
    db().exec("UPDATE articoli SET descrizione_secondaria = 'seconda', note = 'note' WHERE codice_articolo = 'ORIG'");
    db().exec("INSERT INTO attributi_articoli (codice_attributo) VALUES ('COL'), ('LUN')");
    db().exec("INSERT INTO attributi_x_articolo VALUES ('ORIG', 'COL', 'rosso'), ('ORIG', 'LUN', '12')");
    db().exec("INSERT INTO marche_articoli (codice_marca) VALUES ('M1')");
    db().exec("INSERT INTO marche_x_articolo (codice_articolo, codice_marca) VALUES ('ORIG', 'M1')");
    db().exec("INSERT INTO clienti_fornitori (codice_soggetto, fornitore) VALUES ('F1', true)");
    db().exec("INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, principale, prezzo_ultimo)"
              " VALUES ('ORIG', 'F1', true, 3.5)");
    db().exec(
        "INSERT INTO listini_x_articoli_fornitore (codice_articolo, codice_soggetto, quantita_da, prezzo_fornitore)"
        " VALUES ('ORIG', 'F1', 0, 3.5), ('ORIG', 'F1', 100, 3.1)");
    // The movement and the revision are there so that the zero counts expected for the copy mean
    // something: the source has both, and neither may be carried over.
    movimento("ORIG");
    {
        UnitOfWork uow(db());
        creaRevisione(uow, "ORIG", 0, "AI00");
        uow.commit();
    }

    // The copying is done by a function in the database, which reports its outcome as text, so
    // success too is recognised by the wording.
    EXPECT_EQ(db().scalar<QString>("SELECT copiaArticolo(:codice_articolo_old,:codice_articolo_new)",
                                   {{"codice_articolo_old", "ORIG"}, {"codice_articolo_new", "COPIA"}}),
              "Articolo ORIG copiato in COPIA");
    EXPECT_EQ(conta("SELECT count(*) FROM articoli WHERE codice_articolo = :codice AND codice_classe_articolo = 'SL'"
                    " AND descrizione_secondaria = 'seconda' AND note = 'note' AND magazzino_destinazione = 'AI00'",
                    "COPIA"),
              1);
    struct Conteggio { const char* sql; int atteso; };
    // The supplier count also filters on principale and the last price, so a copied row that lost
    // its values would count as zero. Both price tiers, from quantity 0 and from 100, must arrive.
    for (auto [sql, atteso] : {
             Conteggio{"SELECT count(*) FROM attributi_x_articolo WHERE codice_articolo = :codice", 2},
             {"SELECT count(*) FROM marche_x_articolo WHERE codice_articolo = :codice", 1},
             {"SELECT count(*) FROM articoli_x_fornitore WHERE codice_articolo = :codice AND principale"
              " AND prezzo_ultimo = 3.5", 1},
             {"SELECT count(*) FROM listini_x_articoli_fornitore WHERE codice_articolo = :codice", 2},
             {"SELECT count(*) FROM movimenti_magazzino WHERE codice_articolo = :codice", 0},
             {"SELECT count(*) FROM distinta_base WHERE codice_articolo = :codice", 0},
         })
        EXPECT_EQ(db().scalar<int>(SqlDinamico(sql), {{"codice", "COPIA"}}), atteso) << sql;
    // The original keeps all of its rows.
    EXPECT_EQ(conta("SELECT count(*) FROM attributi_x_articolo WHERE codice_articolo = :codice", "ORIG"), 2);
}

TEST_F(ArticoliTest, CopiaArticoloRestituisceIlMotivoSenzaErrore) {
    inserisciArticolo("ORIG");
    inserisciArticolo("ESISTE");
    struct Caso { QVariant vecchio; QVariant nuovo; const char* atteso; };
    // Refusals come back as ordinary text and the query itself does not fail. An empty, blank or
    // null new code gets the same answer, and copying an article onto itself counts as a code that
    // already exists.
    const Caso casi[] = {
        {"ORIG", "ESISTE", "Articolo ESISTE già esistente"},
        {"ORIG", "ORIG", "Articolo ORIG già esistente"},
        {"ORIG", "", "Inserire il Nuovo Codice Articolo"},
        {"ORIG", "   ", "Inserire il Nuovo Codice Articolo"},
        {"ORIG", QVariant(), "Inserire il Nuovo Codice Articolo"},
        {"MANCA", "NUOVO", "Articolo MANCA inesistente"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(db().scalar<QString>("SELECT copiaArticolo(:codice_articolo_old,:codice_articolo_new)",
                                       {{"codice_articolo_old", c.vecchio}, {"codice_articolo_new", c.nuovo}}),
                  c.atteso)
            << c.nuovo.toString().toStdString();
    // Just the two articles inserted at the start are left, so none of the refused calls created a
    // row.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli"), 2);
}

}  // namespace articoli_test
