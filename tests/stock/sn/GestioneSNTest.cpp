/*
 * Drives the serial-number window through its own fields and buttons, then checks both what the
 * window shows and what the database holds. The fixture seeds serials with work records and stock
 * movements, and a test opens the window through the window registry before it loads a serial.
 * Dialogs never wait for a person: a test queues the answer in risposte() before the click that
 * asks the question, then reads the text with ultimoMessaggio(). Searches load the serial that the
 * later buttons act on, so CercaSNArticolo comes first in the tests that change data.
 */
#include "SNTestComune.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "db/Errors.h"
#include "stock/RegistrazioniStock.h"
#include "stock/sn/GestioneSN.h"
#include "stock/sn/TFormGestioneSN.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

// A recording stand-in for the delivery-note window.
class DDTRegistrato : public TFormGestione {
public:
    DDTRegistrato(QWidget* owner, QVariantList& aperti) : TFormGestione(owner), aperti_(aperti) {}
    // Opening records the first parameter, which lets the test compare the key it was opened with
    // (55) without a real delivery-note window.
    void ApriPerModifica(const ParametriGestione& p) override { aperti_ << p.value(0); }
private:
    // Held by reference, so the list must outlive the window.
    QVariantList& aperti_;
};

// Serial 10 of ART1 went through phases 10, 20 and 30 (work records 1, 2, 3,
// in that order) and lies in M30; work record 3 also consumed material MAT
// for it and made serial 11. Serial 12 is at the launch, 13 was delivered.
class GestioneSNTest : public SNTest {
protected:
    // The base set-up runs first because the rows below refer to order 202400001, article ART1 and
    // operator 7, which are not inserted here. The totals matter to the tests: serial 10 has +1
    // and -1 in M20 and +1 in M30, so its one piece lies in M30. Work record 3 owns three
    // movements, one each for serial 10, the material and serial 11.
    void SetUp() override {
        SNTest::SetUp();
        creaSeriali(10, 13);
        db().execScript(
            "UPDATE sn SET fase = 30 WHERE sn IN (10, 11);"
            "UPDATE sn SET consegnato = true, fase = 30 WHERE sn = 13;"
            "INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase, codice_attivita) VALUES"
            " ('B10', '202400001', 10, 'A10'), ('B20', '202400001', 20, 'A20'), ('B30', '202400001', 30, 'A30');"
            "INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio, data_ora_fine,"
            " quantita_buoni) VALUES (1, 'B10', '2024-03-01 08:00', '2024-03-01 09:00', 1),"
            " (2, 'B20', '2024-03-02 08:00', '2024-03-02 09:00', 1), (3, 'B30', '2024-03-03 08:00',"
            " '2024-03-03 09:00', 2);"
            "INSERT INTO lavorazioni_x_sn (id_lavorazione, codice_articolo, sn, revisione_articolo, fase,"
            " data_ora_lavorazione) VALUES (1, 'ART1', 10, 0, 10, '2024-03-01 09:00'),"
            " (2, 'ART1', 10, 0, 20, '2024-03-02 09:00'), (3, 'ART1', 10, 0, 30, '2024-03-03 09:00'),"
            " (3, 'ART1', 11, 0, 30, '2024-03-03 09:00');"
            "INSERT INTO risorse_x_lavorazioni (id_lavorazione, id_operatore) VALUES (3, 7);"
            "INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora, codice_magazzino,"
            " quantita_movimento, sn, sn_padre, fase, codice_commessa, id_lavorazione) VALUES"
            " ('ART1', 0, '2024-03-02 09:00', 'M20', 1, 10, NULL, 20, '202400001', 2),"
            " ('ART1', 0, '2024-03-03 09:00', 'M20', -1, 10, NULL, 20, '202400001', 2),"
            " ('ART1', 0, '2024-03-03 09:00', 'M30', 1, 10, NULL, 30, '202400001', 3),"
            " ('MAT', NULL, '2024-03-03 09:00', 'M30', -2, NULL, 10, 30, '202400001', 3),"
            " ('ART1', 0, '2024-03-03 09:00', 'M30', 1, 11, NULL, 30, '202400001', 3);");
    }
    // The window goes before the registry is reset and before the base tears down. A test that
    // never opened it leaves the pointer null, and deleting null does nothing.
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        SNTest::TearDown();
    }

    // The window is built by its registered name, so the registration has to come first. The
    // helper returns void because ASSERT_TRUE leaves the function with a plain return.
    void apri() {
        registraFinestreStock();
        f = qobject_cast<TFormGestioneSN*>(registroFinestre().crea("TFormGestioneSN", nullptr));
        ASSERT_TRUE(f);
    }
    // For queries that yield a single integer, a count or one column of one row.
    int conta(const char* sql) { return db().scalar<int>(SqlDinamico(QString::fromUtf8(sql))); }

    // Turns null by itself if the window is destroyed elsewhere, so TearDown cannot delete it
    // twice.
    QPointer<TFormGestioneSN> f;
};

// Each case fails for one reason. A serial of one blank counts as not typed, 99 was never created,
// and 10 exists but belongs to ART1, so asking for it under ART2 finds nothing.
TEST_F(GestioneSNTest, RicercaErrori) {
    apri();
    struct Caso { const char* articolo; const char* sn; const char* messaggio; };
    for (const Caso& c : {Caso{"ART1", "", "Inserire codice SN"}, {"ART1", " ", "Inserire codice SN"},
                          {"", "10", "Inserire codice articolo o part number"}, {"ART1", "99", "Sn inesistente"},
                          {"ART2", "10", "Sn inesistente"}}) {
        // Two neighbouring cases expect the same text; without the reset, the message of the first
        // could pass for that of the second.
        risposte().azzera();
        f->editCodice->setCurrentIndex(f->editCodice->findData(QString(c.articolo)));
        f->editSN->setEditText(c.sn);
        f->btnCerca->click();
        EXPECT_EQ(ultimoMessaggio(), c.messaggio) << c.articolo << "/" << c.sn;
    }
    // Zero means no serial is loaded: a failed search must not leave one current.
    EXPECT_EQ(f->SNCorrente, 0);
}

TEST_F(GestioneSNTest, CercaSNArticoloCaricaTutto) {
    apri();
    // Only articles of serial-making classes are offered.
    EXPECT_GE(f->editCodice->findData("ART1"), 0);
    // findData returns -1 for a code that is not in the list.
    EXPECT_LT(f->editCodice->findData("MAT"), 0);
    // The lower-case code must still find ART1.
    f->CercaSNArticolo("art1", 10);
    EXPECT_EQ(f->SNCorrente, 10);
    EXPECT_EQ(f->editFase->text(), "30");
    EXPECT_EQ(f->editAttivita->text(), "Collaudo");
    EXPECT_EQ(f->editQtaCommessa->text(), "10");
    EXPECT_EQ(f->editMagazzino->text(), "M30");
    // The window is never shown, so isVisible() would be false in any case; isVisibleTo() tells
    // whether the label would appear with its window.
    EXPECT_FALSE(f->lblStato->isVisibleTo(f));
    // The launch comes first as a row of its own, followed by phases 10, 20 and 30.
    ASSERT_EQ(f->queryFasi().rowCount(), 4);
    EXPECT_EQ(f->queryFasi().at(0, "nome_attivita").asString(), "Lancio");
    EXPECT_EQ(f->queryLavorazioni().rowCount(), 3);
    // Operator 7 on work record 3 is the single resource seeded, hence one human row.
    ASSERT_EQ(f->QueryRisorse().rowCount(), 1);
    EXPECT_EQ(f->QueryRisorse().at(0, "tipo").asString(), "UMANA");
    EXPECT_EQ(f->QueryRisorse().at(0, "descrizione_risorsa").asString(), "Rossi Mario");
    EXPECT_EQ(f->FasePrecedente(), 20);
}

// Moves serial 10 back from phase 30 to 20, first refusing and then accepting the question. Going
// back also undoes the traces of the phase left behind, but just for this serial, though serial 11
// shares work record 3.
TEST_F(GestioneSNTest, FasePrecedenteDa30) {
    apri();
    f->CercaSNArticolo("ART1", 10);
    f->rbFasePrecedente->click();
    EXPECT_EQ(f->editFaseDestinazione->text(), "20");
    EXPECT_EQ(f->editAttivitaDestinazione->text(), "Saldatura");

    // The answer is queued before the click because the dialog is answered inside it. After a No
    // the question stays the last message and the phase is still 30.
    risposte().push(Dlg::No);
    f->btnConfermaModifica->click();
    EXPECT_EQ(ultimoMessaggio(), "Confermi movimento alla fase 20 ?");
    EXPECT_EQ(conta("SELECT fase FROM sn WHERE sn = 10"), 30);

    risposte().push(Dlg::Si);
    f->btnConfermaModifica->click();
    EXPECT_EQ(ultimoMessaggio(), gestioneSN::MessaggioSuccesso);
    EXPECT_EQ(conta("SELECT fase FROM sn WHERE sn = 10"), 20);
    // Three links before, two now: the one to work record 3 is gone, those for phases 10 and 20
    // remain.
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni_x_sn WHERE sn = 10"), 2);
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni_x_sn WHERE sn = 11"), 1);
    // The work record's movements of serial 10 go; the material (another
    // article) and serial 11's stay.
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE id_lavorazione = 3"), 2);
    EXPECT_EQ(f->editFase->text(), "20");
}

// With no phase before the launch, the choice falls back to removal from the process and the
// target phase stays empty.
TEST_F(GestioneSNTest, FaseDiLancioNonTornaIndietro) {
    apri();
    f->CercaSNArticolo("ART1", 12);
    f->rbFasePrecedente->click();
    EXPECT_EQ(ultimoMessaggio(), "Fase precedente inesistente");
    EXPECT_TRUE(f->rbTogliDalProcesso->isChecked());
    EXPECT_TRUE(f->editFaseDestinazione->text().isEmpty());
}

// Removal is the choice in force without clicking its radio button. Three serials show three
// outcomes: refused when delivered, just flagged at the launch, and flagged with a stock reversal
// later on.
TEST_F(GestioneSNTest, TogliDalProcesso) {
    apri();
    // Delivered: refused before the question.
    f->CercaSNArticolo("ART1", 13);
    // Emptied so that a count of 1 proves the refusal was the sole dialog, with no question before
    // it.
    risposte().azzera();
    f->btnConfermaModifica->click();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(ultimoMessaggio(), "Operazione non effettuata! SN già consegnato");
    EXPECT_EQ(conta("SELECT count(*) FROM sn WHERE tolto_dal_processo"), 0);

    // At the launch only the flag, no header.
    const int testate = conta("SELECT count(*) FROM movimenti_interni");
    f->CercaSNArticolo("ART1", 12);
    risposte().push(Dlg::Si);
    f->btnConfermaModifica->click();
    // A further message follows the accepted question, so the question is the last but one.
    EXPECT_TRUE(risposte().richieste().at(risposte().richieste().size() - 2).testo == "Confermi eliminazione SN 12 ?");
    EXPECT_EQ(conta("SELECT count(*) FROM sn WHERE tolto_dal_processo AND sn = 12"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_interni"), testate);
    EXPECT_TRUE(f->cbEliminato->isChecked());

    // At phase 30: the first movement at the phase reversed under one new header.
    f->CercaSNArticolo("ART1", 10);
    risposte().push(Dlg::Si);
    f->btnConfermaModifica->click();
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_interni"), testate + 1);
    // The reversal mirrors the seeded +1 of serial 10 in M30: same phase, store and work record,
    // quantity -1, no operator. Since the header was just created, the highest id is the one it
    // must carry.
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE sn = 10 AND codice_causale = ''"
                    " AND quantita_movimento = -1 AND fase = 30 AND codice_magazzino = 'M30' AND id_lavorazione = 3"
                    " AND id_operatore IS NULL AND id_movimento_interno = (SELECT max(id_movimento_interno)"
                    " FROM movimenti_interni)"),
              1);
}

TEST_F(GestioneSNTest, NoteEMovimenti) {
    apri();
    f->CercaSNArticolo("ART1", 10);
    f->memoNoteSN->setPlainText("riga uno\nriga 'due'");
    f->btnSalvaNote->click();
    // The line break and the quotes must come back unchanged.
    EXPECT_EQ(db().scalar<QString>("SELECT note FROM sn WHERE sn = 10"), "riga uno\nriga 'due'");
    // Another serial typed but not searched is not saved under it.
    f->editSN->setEditText("99");
    f->btnSalvaNote->click();
    EXPECT_EQ(ultimoMessaggio(), gestioneSN::ErroreNote);

    // Movements outside production phases only, with the serial's revision (NULL-safe).
    db().execScript(
        "INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico) VALUES ('C1', 'Carico', 'C'),"
        " ('S1', 'Scarico', 'S');"
        "INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora, codice_magazzino,"
        " quantita_movimento, sn, codice_causale) VALUES ('ART1', 0, '2024-04-01 10:00', 'PF', 1, 10, 'C1'),"
        " ('ART1', 0, '2024-04-02 10:00', 'PF', -1, 10, 'S1'), ('ART1', NULL, '2024-04-02 10:00', 'PF', 5, 10, 'C1');");
    // The field must name the loaded serial again before its movements are asked for.
    f->editSN->setEditText("10");
    f->btnMovimenti->click();
    // Three movements were added, but the one with a NULL revision does not match revision 0, and
    // the seeded ones carry a phase. That leaves 1 April and 2 April, in date order.
    ASSERT_EQ(f->queryMovimenti().rowCount(), 2);
    EXPECT_EQ(f->queryMovimenti().at(0, "codice_causale").asString(), "C1");
    // Entry 2 of the list keeps the unloading movements, here S1.
    f->cbTipoMovimento->setCurrentIndex(2);
    f->btnMovimenti->click();
    ASSERT_EQ(f->queryMovimenti().rowCount(), 1);
    EXPECT_EQ(f->queryMovimenti().at(0, "codice_causale").asString(), "S1");

    // Asked for with a null revision, the query must find the row of 5 pieces. A plain SQL "=
    // NULL" would match no row at all.
    const RowSet senzaRevisione = gestioneSN::movimenti(db(), "ART1", 10, QVariant(), {});
    ASSERT_EQ(senzaRevisione.rowCount(), 1);
    EXPECT_EQ(senzaRevisione.at(0, "quantita").asInteger(), 5);
}

TEST_F(GestioneSNTest, DocumentiCollegatiDalRegistro) {
    db().execScript(
        "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto) VALUES ('C01', 'Cliente');"
        "INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, codice_soggetto) VALUES (55, '202400007', 'C01');"
        "INSERT INTO packing (id_packing, id_ddt_uscita) VALUES (9, 55);"
        "UPDATE sn SET id_packing = 9 WHERE sn = 10;");
    apri();
    f->CercaSNArticolo("ART1", 10);
    EXPECT_EQ(f->editDDTUscita->text(), "202400007");
    QVariantList aperti;
    // Registered after apri(), which registers the stock windows.
    registroFinestre().registraFinestra("TFormDDTUscita", [&aperti](QWidget* owner) {
        return new DDTRegistrato(owner, aperti);
    }, Apertura::X);
    registroFinestre().impostaIstanzaUnica("TFormDDTUscita");
    f->editDDTUscitaDblClick();
    EXPECT_EQ(aperti, QVariantList{55});
    f->editDDTUscitaDblClick();
    EXPECT_EQ(aperti.size(), 1);
    EXPECT_EQ(ultimoMessaggio(), RegistroFinestre::MessaggioFormAperta);
    // The windows refer to the local list, so they are destroyed while it still exists.
    for (QWidget* w : registroFinestre().aperte("TFormDDTUscita")) delete w;
}

}  // namespace
