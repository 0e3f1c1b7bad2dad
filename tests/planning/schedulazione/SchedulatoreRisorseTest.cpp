/*
 * Checks machine scheduling at three levels over one small database: the query and update
 * functions, the dialog that assigns a ticket to a machine, and the weekly board window. The state
 * they share is the table of machine cards: assigning adds a card, and the board, the free groups
 * and the removals are all judged by the cards present. Most card dates derive from the current
 * day, because past days follow other rules than today. Message boxes are answered from a queue,
 * so an answer is pushed before the call that is to consume it.
 */
#include "core/Stili.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/grid/KvaGriglia.h"
#include "db/Errors.h"
#include "planning/schedulazione/SchedeMacchina.h"
#include "planning/schedulazione/TFormAssegnaBollaASchedulatore.h"
#include "planning/schedulazione/TFormSchedulatoreRisorseTecnologiche.h"
#include "planning/scheduling/ModelloSettimanaRisorse.h"
#include "support/DbTest.h"
#include "support/FinestraModale.h"
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <gtest/gtest.h>
#include <algorithm>

namespace sm = schedeMacchina;

namespace {

// Machines M1 and M2 of class CL1 (M3 of CL2); activity TOR runs on CL1.
// Job order C1 (attributes COL "rosso" and "blu", and LUN) with tickets B1
// (M1) and B2 (M3); C2 has no attribute value; C3 is closed. Customer CL
// ordered C1.
class SchedulatoreRisorseTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Each ticket left out of the list fails on one point only: B3 is of an open job order
        // without attribute values, B4 of a closed one that does have a value ("verde"). B2 sits
        // on M3, outside the class of its activity, so that C1 has one ticket inside class CL1 and
        // one outside it.
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo) VALUES ('A1', 'Staffa');"
            "INSERT INTO attributi_articoli (codice_attributo, descrizione_attributo) VALUES ('COL', 'Colore'),"
            "  ('LUN', 'Lunghezza');"
            "INSERT INTO attributi_x_articolo VALUES ('A1', 'LUN', '120');"
            "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, codice_commessa) VALUES (1, 'A1', 'C1');"
            "INSERT INTO lotti_materiale_attributi_valori VALUES (1, 'COL', 'rosso'), (1, 'LUN', '120');"
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica) VALUES"
            "  ('M1', 'Tornio 1'), ('M2', 'Tornio 2'), ('M3', 'Fresa');"
            "INSERT INTO classi_risorse_tecnologiche (codice_classe_risorsa, descrizione_classe_risorsa) VALUES"
            "  ('CL1', 'Torni'), ('CL2', 'Frese');"
            "INSERT INTO risorse_tecnologiche_x_classi VALUES ('M1', 'CL1'), ('M2', 'CL1'), ('M3', 'CL2');"
            "INSERT INTO attivita (codice_attivita) VALUES ('TOR');"
            "INSERT INTO attivita_x_classi_risorse_tecnologiche VALUES ('TOR', 'CL1');"
            "INSERT INTO commesse (codice_commessa, codice_articolo, quantita_totale, chiusa) VALUES"
            "  ('C1', 'A1', 10, false), ('C2', 'A1', 5, false), ('C3', 'A1', 5, true);"
            "INSERT INTO attivita_x_commessa (codice_commessa, fase, codice_attivita) VALUES ('C1', 10, 'TOR'),"
            "  ('C1', 20, 'TOR'), ('C2', 10, 'TOR'), ('C3', 10, 'TOR');"
            "INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase, codice_attivita,"
            "  codice_risorsa_tecnologica_associata) VALUES ('B1', 'C1', 10, 'TOR', 'M1'), ('B2', 'C1', 20, 'TOR', 'M3'),"
            "  ('B3', 'C2', 10, 'TOR', 'M1'), ('B4', 'C3', 10, 'TOR', 'M1');"
            "INSERT INTO attributi_x_commessa_valori VALUES ('C1', 'COL', 'rosso'), ('C1', 'COL', 'blu'),"
            "  ('C1', 'LUN', '120'), ('C3', 'COL', 'verde');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES ('CL', 'Cliente', true),"
            "  ('CX', 'Altro', true);"
            "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto) VALUES (55, 'CL');"
            "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, codice_articolo, quantita) VALUES"
            "  (55, 1, 'A1', 10);"
            "INSERT INTO legami_pianificazione (codice_commessa, id_ordine_cliente, numero_riga, quantita_legame)"
            "  VALUES ('C1', 55, 1, 10);");
    }
    // The argument is a ticket code bound as a parameter, not a piece of SQL; when empty, the
    // cards of all tickets are counted.
    int schede(const QString& condizione = {}) {
        if (condizione.isEmpty()) return db().scalar<int>("SELECT count(*) FROM schede_macchina");
        return db().scalar<int>("SELECT count(*) FROM schede_macchina WHERE codice_bolla_lavoro = :b", {{"b", condizione}});
    }
    // An empty customer means no filter. The codes keep the order of the query, so comparing the
    // lists checks the sorting too.
    QStringList bolle(const QString& cliente = {}) {
        const RowSet r = sm::bolleAttive(db(), cliente);
        QStringList esito;
        for (int i = 0; i < r.rowCount(); ++i) esito << r.at(i, "codice_bolla_lavoro").asString();
        return esito;
    }
    // Read once for each test, so that every date derived from it within a test refers to the same
    // day.
    const QDate oggi = QDate::currentDate();
};

TEST_F(SchedulatoreRisorseTest, ElencoBolleConAttributiEClienti) {
    // C2 has no attribute value, C3 is closed.
    EXPECT_EQ(bolle(), (QStringList{"B1", "B2"}));
    // The customer is reached through the planning link: C1 is tied to row 1 of order 55, which
    // belongs to CL. CX is a customer too, but without orders, so its list is empty.
    EXPECT_EQ(bolle("CL"), (QStringList{"B1", "B2"}));
    EXPECT_EQ(bolle("CX"), QStringList{});
    // A code that is not a customer matches nothing and is never SQL text.
    EXPECT_EQ(bolle("x' OR '1'='1"), QStringList{});
    // The values are looked up by job order, then by attribute. Several values of one attribute
    // come joined by commas; their order is not part of the contract, hence the sort before
    // comparing.
    const sm::ValoriAttributi v = sm::valoriAttributi(db());
    QStringList colori = v["C1"]["COL"].split(',');
    colori.sort();
    EXPECT_EQ(colori, (QStringList{"blu", "rosso"}));
    EXPECT_EQ(v["C1"]["LUN"], "120");
    const RowSet codici = sm::codiciAttributi(db());
    ASSERT_EQ(codici.rowCount(), 2);
    EXPECT_EQ(sm::righeOrdineCommessa(db(), "C1").at(0, "nome_soggetto").asString(), "Cliente");
}

TEST_F(SchedulatoreRisorseTest, GruppiSchedeERimozioni) {
    // The groups offered are those already used on that machine and day plus the next new one:
    // with no card only "1", with cards in groups 1 and 2 also "3".
    EXPECT_EQ(sm::gruppiDisponibili(db(), "M1", oggi), QStringList{"1"});
    sm::assegnaScheda(db(), {1, "M1", oggi, "B1", Decimal(4)});
    sm::assegnaScheda(db(), {2, "M1", oggi, "B2", Decimal(6)});
    EXPECT_EQ(sm::gruppiDisponibili(db(), "M1", oggi), (QStringList{"1", "2", "3"}));
    // M2 still starts from "1": the cards of M1 on the same day do not count for it.
    EXPECT_EQ(sm::gruppiDisponibili(db(), "M2", oggi), QStringList{"1"});
    // A card in the past, written directly, gives the refusal below something to protect.
    sm::assegnaScheda(db(), {1, "M1", oggi.addDays(-1), "B1", Decimal(1)});

    // The board wants the Monday of the week. Qt counts Monday as 1 and Sunday as 7, so on a
    // Wednesday the shift is 1 - 3 = -2 days.
    const RowSet board = sm::risorseSettimana(db(), "CL1", oggi.addDays(1 - oggi.dayOfWeek()));
    ASSERT_EQ(board.rowCount(), 2);
    static const char* giorni[] = {"lunedi", "martedi", "mercoledi", "giovedi", "venerdi", "sabato", "domenica"};
    // M1 has two cards today and still shows a single "O"; a day without cards is null, not an
    // empty text.
    EXPECT_EQ(board.at(0, giorni[oggi.dayOfWeek() - 1]).asString(), "O");
    EXPECT_TRUE(board.value(1, giorni[oggi.dayOfWeek() - 1]).isNull());
    // "*" stands for all classes, so M3 of CL2 joins the two lathes.
    EXPECT_EQ(sm::risorseSettimana(db(), "*", oggi).rowCount(), 3);

    // Yesterday's cards are refused; today's go.
    try {
        // The last argument is the day that counts as today; the day to clear lies before it, so
        // the call throws and all three cards stay.
        sm::rimuoviSchedeGiorno(db(), "M1", oggi.addDays(-1), oggi);
        FAIL() << "rimosse le schede di ieri";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "Impossibile Eliminare Pianificazioni Passate");
    }
    EXPECT_EQ(schede(), 3);
    // Clears both cards of today, whatever their ticket, and leaves yesterday's.
    sm::rimuoviSchedeGiorno(db(), "M1", oggi, oggi);
    EXPECT_EQ(schede(), 1);
    // Removal by ticket has no check on the date: it takes yesterday's card of B1, which the
    // removal by day refused.
    sm::rimuoviSchedeBolla(db(), "B1");
    EXPECT_EQ(schede(), 0);
}

TEST_F(SchedulatoreRisorseTest, ApriEChiudiCommessa) {
    // The cost function is replaced by one that only notes the code it was called with and returns
    // no rows, and the configuration flag turns the cost run on. The table then tells whether
    // closing a job order ran the costs, and for which one.
    db().execScript(
        "INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
        "  VALUES ('COSTI', 'CALCOLO COSTI COMMESSA', 'FLAG_CALCOLA_COSTI_COMMESSA', 'true');"
        "CREATE TABLE costi_chiamati (codice text);"
        "CREATE OR REPLACE FUNCTION acq.calcolo_costi_commessa(p_codice_commessa text)"
        " RETURNS TABLE (codice_commessa text, costo_mp numeric, costo_mo numeric, costo_ohf numeric,"
        "  costo_ohv numeric) LANGUAGE plpgsql AS $$"
        " BEGIN INSERT INTO costi_chiamati VALUES (p_codice_commessa); END $$;");
    // Only a closed job order can be reopened, and C1 starts open.
    try {
        sm::apriCommessa(db(), "C1", "B1");
        FAIL() << "riaperta una commessa aperta";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "Commessa selezionata non Chiusa");
    }
    sm::chiudiCommessa(db(), "C1");
    EXPECT_TRUE(db().scalar<bool>("SELECT chiusa FROM commesse WHERE codice_commessa = 'C1'"));
    // The codes are joined, so a second run would show as "C1,C1".
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(codice, ',') FROM costi_chiamati"), "C1");

    // The ticket gets an end date first, to prove that reopening the job order also clears the end
    // of the ticket passed with it.
    db().exec("UPDATE bolle_di_lavoro SET data_fine = '2026-01-01' WHERE codice_bolla_lavoro = 'B1'");
    sm::apriCommessa(db(), "C1", "B1");
    EXPECT_FALSE(db().scalar<bool>("SELECT chiusa FROM commesse WHERE codice_commessa = 'C1'"));
    EXPECT_TRUE(db().query("SELECT data_fine FROM bolle_di_lavoro WHERE codice_bolla_lavoro = 'B1'").value(0, 0).isNull());

    // A failing cost run leaves the job order open.
    db().exec("CREATE OR REPLACE FUNCTION acq.calcolo_costi_commessa(p_codice_commessa text)"
              " RETURNS TABLE (codice_commessa text, costo_mp numeric, costo_mo numeric, costo_ohf numeric,"
              "  costo_ohv numeric) LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'costi guasti'; END $$");
    // The database error reaches the caller as it is, not turned into a validation error, and the
    // closed flag is not left set.
    EXPECT_THROW(sm::chiudiCommessa(db(), "C1"), EDatabaseError);
    EXPECT_FALSE(db().scalar<bool>("SELECT chiusa FROM commesse WHERE codice_commessa = 'C1'"));
    // The prefix has its space before the colon and none after it.
    EXPECT_EQ(sm::messaggioErrore("costi guasti"), "Errore :costi guasti");
}

TEST_F(SchedulatoreRisorseTest, AttributiDellArticoloNonScritti) {
    RowSet a = sm::attributiCommessa(db(), "C1", "A1");
    // Three rows are the values of C1 (two for COL, one for LUN); the fourth is the article's own
    // LUN.
    ASSERT_EQ(a.rowCount(), 4);
    // All four rows are changed, the article's included, so that the counts below show which of
    // them the save really writes: three, with the article still at "120".
    for (int i = 0; i < a.rowCount(); ++i) a.setValue(i, "valore_attributo", "nuovo");
    sm::salvaAttributi(db(), "C1", a);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM attributi_x_commessa_valori WHERE valore_attributo = 'nuovo'"), 3);
    EXPECT_EQ(db().scalar<QString>("SELECT valore FROM attributi_x_articolo WHERE codice_articolo = 'A1'"), "120");
}

TEST_F(SchedulatoreRisorseTest, IlDialogoAssegnaLaBollaNelGruppoScelto) {
    // With group 1 taken on this day, the dialog has a group in use and a new one to offer.
    sm::assegnaScheda(db(), {1, "M1", oggi, "B1", Decimal(4)});
    // A machine of another class: refused without showing.
    {
        TFormAssegnaBollaASchedulatore d;
        risposte().push(KvaMessageDialog::Ok);
        // TOR runs on class CL1 and M3 belongs to CL2, so the call returns the exit result after
        // the message, without waiting for any input.
        EXPECT_EQ(d.AssegnaBolla("B1", "M3", oggi), TFormAssegnaBollaASchedulatore::EsitoEsci);
        EXPECT_EQ(risposte().richieste().last().testo, "Risorsa non adeguata per Lavorazione scelta");
    }
    // Unit, phase description and revision are filled in here so that their fields in the dialog
    // have a text to compare.
    db().exec("UPDATE articoli SET codice_unita_misura = 'PZ' WHERE codice_articolo = 'A1'");
    db().exec("UPDATE attivita_x_commessa SET descrizione_fase = 'Tornitura' WHERE codice_commessa = 'C1' AND fase = 10");
    db().exec("UPDATE commesse SET revisione_articolo = 2 WHERE codice_commessa = 'C1'");
    TFormAssegnaBollaASchedulatore d;
    int esito = 0;
    // AssegnaBolla blocks while the dialog is open, so the second function does the checks and the
    // clicks from inside it; the result is known only after "Assegna" has closed it.
    conFinestraModale<TFormAssegnaBollaASchedulatore>([&] { esito = d.AssegnaBolla("B1", "M1", oggi); },
                                                      [&](TFormAssegnaBollaASchedulatore* f) {
                                                          // Every field under its own caption, in reading order.
                                                          QList<QLabel*> didascalie;
                                                          // Only captions whose buddy is itself a label are
                                                          // taken; captions of edit fields and combo boxes are
                                                          // left out.
                                                          for (QLabel* l : f->findChildren<QLabel*>())
                                                              if (qobject_cast<QLabel*>(l->buddy())) didascalie << l;
                                                          // Labels may have different parents, so their
                                                          // positions are brought to the dialog's coordinates
                                                          // before they are compared, by row first and then
                                                          // from left to right.
                                                          std::sort(didascalie.begin(), didascalie.end(), [f](QLabel* a, QLabel* b) {
                                                              const QPoint pa = a->mapTo(f, QPoint()), pb = b->mapTo(f, QPoint());
                                                              return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
                                                          });
                                                          QStringList campi;
                                                          for (QLabel* l : didascalie)
                                                              campi << l->text() + "=" + static_cast<QLabel*>(l->buddy())->text();
                                                          EXPECT_EQ(campi.join(", ").toStdString(),
                                                                    QString("Data Riferimento=%1, Risorsa da schedulare=M1, "
                                                                            "Commessa=C1, Articolo=A1, Revisione=2, Quantita Totale=10  PZ, "
                                                                            "Descrizione Articolo=Staffa, Nome Cliente=Cliente, Quantita Prodotta=0  PZ, "
                                                                            "Bolla Lavoro=B1, Fase=10, Attività=TOR, Descrizione Fase=Tornitura")
                                                                        .arg(oggi.toString("dd/MM/yyyy"))
                                                                        .toStdString());
                                                          // Group 1, already used by the card of 4 pieces, and
                                                          // the new group 2.
                                                          EXPECT_EQ(f->cmbGruppo->count(), 2);
                                                          // The proposed quantity is the full 10 of the job
                                                          // order: nothing is produced yet, and the 4 pieces
                                                          // already on a card are not deducted.
                                                          EXPECT_EQ(f->editQta->text(), "10");
                                                          EXPECT_EQ(f->lblQuantitaTotale->text(), "10  PZ");
                                                          EXPECT_EQ(f->lblQuantitaProdotta->text(), "0  PZ");
                                                          f->cmbGruppo->setCurrentText("2");
                                                          // The quantity is typed with a decimal comma and
                                                          // must reach the table as 3.5.
                                                          f->editQta->setText("3,5");
                                                          f->btnAssegna->click();
                                                      });
    EXPECT_EQ(esito, TFormAssegnaBollaASchedulatore::EsitoAssegna);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM schede_macchina WHERE id_raggruppa_schede_macchina = 2"
                               " AND quantita_da_produrre = 3.5 AND codice_risorsa_tecnologica = 'M1'"),
              1);

    // Without a ticket: "Assegna" is off; the card buttons edit the day.
    TFormAssegnaBollaASchedulatore m;
    // Prepara loads the machine's day without running the dialog modally, so its methods can be
    // called directly from here.
    ASSERT_TRUE(m.Prepara({}, "M1", oggi));
    EXPECT_FALSE(m.btnAssegna->isEnabled());
    ASSERT_EQ(m.Schede().rowCount(), 2);
    // The second card is the one just assigned, in group 2; the two confirmations act on the card
    // chosen here.
    m.SchedaScelta(1);
    m.cmbGruppoScheda->setCurrentText("3");
    // An empty quantity is refused with a message, and the group can still be confirmed
    // afterwards: the two edits do not depend on each other.
    m.editQuantitaScheda->setText("");
    risposte().push(KvaMessageDialog::Ok);
    m.ConfermaQuantita();
    EXPECT_EQ(risposte().richieste().last().testo, "Nessuna quantita inserita");
    m.ConfermaGruppo();
    EXPECT_EQ(db().scalar<int>("SELECT max(id_raggruppa_schede_macchina) FROM schede_macchina"), 3);
    // Two calls empty the day without choosing a card in between; the third finds none and only
    // shows the message.
    m.EliminaRiga();
    m.EliminaRiga();
    EXPECT_EQ(schede(), 0);
    risposte().push(KvaMessageDialog::Ok);
    m.EliminaRiga();
    EXPECT_EQ(risposte().richieste().last().testo, "Nessuna Schedulazione Presente");
}

TEST_F(SchedulatoreRisorseTest, LaFinestraMostraSchedeBolleEAttributi) {
    TFormSchedulatoreRisorseTecnologiche f;
    QStringList chiamate;
    f.ImpostaDialogo([&](QWidget*, const QString& bolla, const QString& risorsa, const QDate& giorno) {
        chiamate << bolla + "|" + risorsa + "|" + giorno.toString(Qt::ISODate);
        if (!bolla.isEmpty()) sm::assegnaScheda(MDPrincipale->DB2, {1, risorsa, giorno, bolla, Decimal(1)});
        return int(TFormAssegnaBollaASchedulatore::EsitoAssegna);
    });
    f.show();
    EXPECT_EQ(f.CodiciAttributi(), (QStringList{"COL", "LUN"}));
    ASSERT_EQ(f.Bolle().rowCount(), 2);
    EXPECT_EQ(f.ValoreAttributo(0, "LUN"), "120");
    // With false, only tickets of the machines on the board are visible: B1 on M1 is, B2 on M3 is
    // not. The hidden ticket stays in the row set, so row numbers do not change.
    f.ImpostaClasse("CL1", false);
    ASSERT_EQ(f.ModelloRisorse()->righe(), 2);
    // Only tickets of the machines shown.
    EXPECT_TRUE(f.BollaVisibile(0));
    EXPECT_FALSE(f.BollaVisibile(1));

    // Day columns follow one another from Monday: on a Wednesday the offset is 3 - 1 = 2.
    const int colonnaOggi = ModelloSettimanaRisorse::PrimaColonnaGiorno + oggi.dayOfWeek() - 1;
    // A drop outside the day columns is refused before the dialog is called: the list of calls
    // below holds just the second drop.
    EXPECT_FALSE(f.RilasciaBolla("B1", 0, ModelloSettimanaRisorse::ColonnaDescrizione));
    EXPECT_TRUE(f.RilasciaBolla("B1", 0, colonnaOggi));
    EXPECT_EQ(chiamate, QStringList{"B1|M1|" + oggi.toString(Qt::ISODate)});
    EXPECT_EQ(f.ModelloRisorse()->testoGiorno(0, colonnaOggi), "O");
    // The list of tickets is refreshed as well as the board: B1 is now marked as scheduled and
    // takes the style of allocated tickets, B2 does not.
    EXPECT_EQ(f.Bolle().at(0, "schedulata").asInteger(), 1);
    EXPECT_EQ(f.gridBolle->modello()->stiliCella(0, 0).value(0), "cxStyleBollaAllocata");
    EXPECT_NE(f.gridBolle->modello()->stiliCella(1, 0).value(0), "cxStyleBollaAllocata");
    EXPECT_EQ(f.gridBolle->vista()->palette().color(QPalette::Active, QPalette::Highlight), Stili::Colori::Argento);
    f.MostraDettaglio("M1", oggi);
    EXPECT_EQ(f.Dettaglio().rowCount(), 1);
    EXPECT_EQ(f.lblDettaglio->text(), "Risorsa: M1 Data: " + oggi.toString("dd/MM/yyyy"));

    // " Apri Commessa" on an open job order.
    f.gridDettaglio->impostaRigaCorrente(0);
    risposte().push(KvaMessageDialog::Ok);
    // Works on the current row of the detail grid, which is why a row is made current first.
    f.ApriCommessa();
    EXPECT_EQ(risposte().richieste().last().testo, "Commessa selezionata non Chiusa");

    // Today's cards go without a question.
    const int domande = risposte().richieste().size();
    f.RimuoviAllocazione(0, colonnaOggi);
    EXPECT_EQ(risposte().richieste().size(), domande);
    EXPECT_EQ(schede(), 0);
    EXPECT_TRUE(f.ModelloRisorse()->testoGiorno(0, colonnaOggi).isEmpty());

    // "Filtra Questa Commessa" and its removal.
    f.ImpostaClasse("CL1", true);
    // With true, tickets on machines outside the class are visible too, so B2 appears.
    EXPECT_TRUE(f.BollaVisibile(1));
    f.gridBolle->impostaRigaCorrente(0);
    // The filter takes the job order from the current row of the tickets. Both tickets belong to
    // C1, so the row it was taken from must remain visible.
    f.FiltraQuestaCommessa();
    EXPECT_TRUE(f.BollaVisibile(0));
    f.RimuoviFiltroCommessa();
    EXPECT_TRUE(f.BollaVisibile(1));

    // The customer filter, which adds the customer's column before the attributes.
    KvaRowSetModel* m = f.gridBolle->modello();
    EXPECT_EQ(m->colonnaDi("codice_soggetto"), -1);
    f.FiltraCliente("CL");
    EXPECT_EQ(f.Bolle().rowCount(), 2);
    // The column is inserted right after the job order and moves the attribute columns one place
    // to the right, so columns are looked up by field name, not by a fixed position.
    ASSERT_EQ(m->colonnaDi("codice_soggetto"), m->colonnaDi("codice_commessa") + 1);
    EXPECT_EQ(m->headerData(m->colonnaDi("codice_soggetto"), Qt::Horizontal).toString(), "Cliente");
    EXPECT_EQ(m->data(m->index(0, m->colonnaDi("codice_soggetto"))).toString(), "CL");
    EXPECT_EQ(m->colonnaDi("COL"), m->colonnaDi("codice_soggetto") + 1);
    f.FiltraCliente("CX");
    EXPECT_EQ(f.Bolle().rowCount(), 0);
    // An empty code removes both the filter and the column; the attribute values must still be
    // found once their columns have moved back.
    f.FiltraCliente({});
    EXPECT_EQ(f.Bolle().rowCount(), 2);
    EXPECT_EQ(m->colonnaDi("codice_soggetto"), -1);
    EXPECT_EQ(f.ValoreAttributo(0, "LUN"), "120");
}

}  // namespace
