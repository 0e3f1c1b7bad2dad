/*
 * Exercises the supplier window against a seeded database: scoring rules, the qualification view,
 * the registry filter, saving, undoing, deleting and printing. Each fixture test opens a window,
 * acts on its widgets and actions, then checks both the window's state and the rows left in the
 * tables. Dialogs are answered from a queue shared through risposte(), so a reply has to be pushed
 * before the action that asks for it, and the same object records what was asked. Expected values
 * depend on the seed in SetUp, so a changed seed row can move results in several tests.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "masterdata/RegistrazioniAnagrafiche.h"
#include "masterdata/fornitori/Fornitori.h"
#include "masterdata/fornitori/TFormFornitori.h"
#include "support/DbTest.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <memory>

namespace Dlg = KvaMessageDialog;

namespace {

// Fixture that gives each test the same small set of suppliers, plus helpers for opening a window,
// reading its registry and typing into its fields. The helpers work on the seeded codes, so tests
// name suppliers as F1 to F6 and CF.
class FornitoriTest : public DbTest {
protected:
    // Parameters: 1 optional (max 10), 2 mandatory (max 20); threshold 10.
    // F1 15, met; F2 10 (the threshold), never evaluated; F3 20, latest
    // mandatory unmet; F4 20, unmet in 2023 but met in 2024; F5 never scored;
    // F6 15 but inactive; C1 a customer only; CF both roles, never scored.
    void SetUp() override {
        // The base set-up comes first because the script below needs its database. The valutazione
        // column is seeded by hand and need not agree with the evaluation rows: F1 is stored as 15
        // while its 2024 rows give 5, which lets a test tell a recomputed value from an untouched
        // one.
        DbTest::SetUp();
        risposte().azzera();
        db().execScript(
            "INSERT INTO termini_pagamento (codice_termine_pagamento) VALUES ('30GG');"
            "INSERT INTO modalita_pagamenti (codice_modalita_pagamento, descrizione_modalita_pagamento)"
            "  VALUES ('BB', 'Bonifico');"
            "INSERT INTO parametri_aziendali (codice_soggetto, soglia_qualificazione_fornitori) VALUES ('AZ', 10);"
            "INSERT INTO fornitori_parametri_valutazione (id_parametro_fornitore, descrizione_parametro,"
            "  punteggio_massimo, parametro_obbligatorio) VALUES (1, 'Puntualita', 10, false),"
            "  (2, 'Certificazione', 20, true);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, fornitore, soggetto_attivo,"
            "  valutazione)"
            "  VALUES ('F1', 'Alfa', false, true, true, 15), ('F2', 'Beta', false, true, true, 10),"
            "         ('F3', 'Gamma', false, true, true, 20), ('F4', 'Delta', false, true, true, 20),"
            "         ('F5', 'Epsilon', false, true, true, NULL), ('F6', 'Zeta', false, true, false, 15),"
            "         ('C1', 'Cliente', true, false, true, 50), ('CF', 'Entrambi', true, true, true, NULL);"
            "INSERT INTO qualita_valutazione_fornitori (codice_soggetto, id_parametro_fornitore, anno, punteggio,"
            "  rispetto_parametro_obbligatorio, parametro_ininfluente) VALUES"
            "  ('F1', 1, 2024, 10, false, true), ('F1', 2, 2024, 5, true, false),"
            "  ('F3', 2, 2024, 20, false, false),"
            "  ('F4', 1, 2023, 3, false, false), ('F4', 2, 2023, 20, false, false),"
            "  ('F4', 1, 2024, 7.5, false, false), ('F4', 2, 2024, 12.5, true, false),"
            "  ('CF', 2, 2024, 20, true, false);"
            "INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi, flag_indirizzo_fiscale,"
            "  tipo_indirizzo, citta, conto_corrente, cin) VALUES"
            "  ('F1', 801, true, 'SEDE LEGALE', 'Milano', 'CC1', 'X'),"
            "  ('F1', 802, false, 'MAGAZZINO', 'Lodi', NULL, NULL),"
            "  ('CF', 803, true, 'SEDE LEGALE', 'Pavia', NULL, NULL);"
            "INSERT INTO clienti_fornitori_contatti (codice_soggetto, contatto, seriale_indirizzi, settore_aziendale)"
            "  VALUES ('F1', 'Rossi', 801, 'ACQUISTI'), ('CF', 'Verdi', 803, NULL);"
            "INSERT INTO banche_x_clienti_fornitori (codice_soggetto, nome_banca, abi, cab, obsoleta, default_cliente,"
            "  default_fornitore) VALUES ('F1', 'Banca Uno', '01234', '56789', false, false, true),"
            "  ('F1', 'Banca Vecchia', '11111', '22222', true, false, true);");
    }
    // The simulated Shift state and the window registry are not members of the fixture, so they
    // are put back here; otherwise what one test sets could still be in force in the next.
    void TearDown() override {
        TFormKanvatra::SimulaShift(std::nullopt);
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    // Without a code the window opens with no supplier loaded; with one it reads that supplier at
    // once, so later changes in the database are unknown to it. Delete-on-close is switched off
    // because the unique_ptr owns the window, and a close that also deleted it would free it
    // twice.
    std::unique_ptr<TFormFornitori> finestra(const char* codice = nullptr) {
        auto f = std::make_unique<TFormFornitori>();
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        if (codice) f->ApriPerModifica({QString(codice)});
        return f;
    }

    // Returns the codes in registry order. Loading is completed before the rows are counted, but
    // the filter is not run again, so the result is the list as last read. Tests use this to see
    // whether an action refreshed the registry.
    static QStringList codiciRegistro(TFormFornitori& f) {
        TFrameRegistroSpalla* r = f.frameRegistroFornitori;
        r->CompletaCaricamento();
        QStringList codici;
        for (int i = 0; i < r->GetQueryRegistro().rowCount(); ++i)
            codici << r->GetQueryRegistro().at(i, "codice_soggetto").asString();
        return codici;
    }

    // Collects the texts of message requests in the order they were asked, confirmation questions
    // included. The record grows until azzera() is called, so a test that compares the whole list
    // after a second action empties it first.
    QStringList messaggi() const {
        QStringList t;
        for (const RichiestaDialogo& r : risposte().richieste())
            if (r.genere == "messaggio") t << r.testo;
        return t;
    }

    // QLineEdit::setText does not emit editingFinished, which Qt sends when the user presses Enter
    // or leaves the field. It is emitted by hand so that the window handles the text as a finished
    // entry.
    static void scrivi(QLineEdit* e, const QString& testo) {
        e->setText(testo);
        emit e->editingFinished();
    }
    qint64 conta(TestoSql sql) { return db().scalar<qint64>(sql); }
};

}  // namespace

// Checks the score of a single evaluation row. A parameter that does not apply gives 0 even when
// it is mandatory and met, a null "does not apply" flag counts as false, and a null score gives 0.
// Rounding goes to a whole number with halves to the even neighbour: 7.5 and 8.5 both give 8,
// while 8.51 gives 9.
TEST(FornitoriRegole, PunteggioDiUnaRigaEDellaValutazione) {
    struct Caso { QVariant punteggio, ininfluente, obbligatorio, rispettato; const char* atteso; };
    const QVariant vero(true), falso(false), nullo;
    const Caso casi[] = {
        {QVariant::fromValue(Decimal("7")), falso, falso, falso, "7"},
        {QVariant::fromValue(Decimal("7")), vero, falso, falso, "0"},           // does not apply
        {QVariant::fromValue(Decimal("7")), falso, vero, falso, "0"},           // mandatory, not met
        {QVariant::fromValue(Decimal("7")), vero, vero, vero, "0"},
        {QVariant::fromValue(Decimal("7")), nullo, vero, vero, "7"},
        {QVariant::fromValue(Decimal("7.5")), falso, falso, falso, "8"},        // ties to even
        {QVariant::fromValue(Decimal("8.5")), falso, falso, falso, "8"},
        {QVariant::fromValue(Decimal("8.51")), falso, falso, falso, "9"},
        {nullo, falso, falso, falso, "0"},
    };
    // The result is normalized before it becomes text, so trailing zeros in the decimal do not
    // affect the comparison.
    for (const Caso& c : casi)
        EXPECT_EQ(fornitori::punteggioRiga(c.punteggio, c.ininfluente, c.obbligatorio, c.rispettato).normalized()
                      .toString(),
                  c.atteso)
            << c.punteggio.toString().toStdString() << " " << c.ininfluente.toString().toStdString();
}

// The match is exact and case-sensitive: "qualif." in lower case gets the same disabled style as a
// null or "Non Valutato".
TEST(FornitoriRegole, StileDellaQualificazione) {
    EXPECT_EQ(fornitori::stileQualificazione(QString("Qualif.")), "cxStyleRigaStandard");
    EXPECT_EQ(fornitori::stileQualificazione(QString("Non Qualif.")), "cxStyleRigaConDiscordanza");
    for (const QVariant& altro : {QVariant(QString("Non Valutato")), QVariant(), QVariant(QString("qualif."))})
        EXPECT_EQ(fornitori::stileQualificazione(altro), "cxStyleRigaDisabilitata") << altro.toString().toStdString();
}

// The view goes by the stored valutazione as well as the mandatory parameter. CF has a met
// mandatory row worth 20 but a null valutazione, so it is "Non Valutato"; F3 has 20 stored but an
// unmet mandatory parameter, so it is "Non Qualif.". F6 is classified although inactive, and C1 is
// absent because it is not a supplier.
TEST_F(FornitoriTest, LaVistaClassificaOgniFornitore) {
    const RowSet v = db().query("SELECT codice_soggetto, tipo FROM qualificazione_fornitori ORDER BY 1");
    QStringList righe;
    for (int i = 0; i < v.rowCount(); ++i)
        righe << v.at(i, "codice_soggetto").asString() + "=" + v.at(i, "tipo").asString();
    EXPECT_EQ(righe, (QStringList{"CF=Non Valutato", "F1=Qualif.", "F2=Non Qualif.", "F3=Non Qualif.", "F4=Qualif.",
                                  "F5=Non Valutato", "F6=Qualif."}));
}

// The two filters behave differently: choosing a type reads the registry again at once, while the
// active-only box is taken into account the next time the registry is filtered.
TEST_F(FornitoriTest, TipologiaFiltraSubitoESoloAttiviAlProssimoFiltro) {
    auto f = finestra();
    EXPECT_EQ(f->comboTipologia->currentText(), "Tutti");
    EXPECT_TRUE(f->cbSoloFornitoriAttivi->isChecked());
    EXPECT_EQ(codiciRegistro(*f), (QStringList{"CF", "F1", "F2", "F3", "F4", "F5"}));
    struct Caso { const char* voce; QStringList attesi; };
    for (const Caso& c : {Caso{"Qualificati", {"F1", "F4"}},
                          {"Non Qualificati", {"F2", "F3"}},
                          {"Non influenzano qualità", {"CF", "F5"}},
                          {"Tutti", {"CF", "F1", "F2", "F3", "F4", "F5"}}}) {
        // The entry is selected by its visible text, converted from UTF-8 because one of them has
        // an accented letter.
        f->comboTipologia->setCurrentText(QString::fromUtf8(c.voce));
        EXPECT_EQ(codiciRegistro(*f), c.attesi) << c.voce;
    }
    // The rows are drawn by their qualification.
    f->comboTipologia->setCurrentText("Tutti");
    const RowSet& righe = f->frameRegistroFornitori->GetQueryRegistro();
    KvaRowSetModel* m = f->frameRegistroFornitori->GetVistaGriglia()->modello();
    for (auto [codice, stile] : {std::pair{"F1", "cxStyleRigaStandard"}, {"F2", "cxStyleRigaConDiscordanza"},
                                 {"F5", "cxStyleRigaDisabilitata"}}) {
        // Searches from the last row down. A missing code leaves r at -1, and the assertion stops
        // the test before the model is asked for that row.
        int r = righe.rowCount() - 1;
        while (r >= 0 && righe.at(r, "codice_soggetto").asString() != codice) --r;
        ASSERT_GE(r, 0) << codice;
        EXPECT_EQ(m->stiliCella(r, 0).value(0), stile) << codice;
    }

    // Unticking the box leaves the six active suppliers in the list. The inactive F6 shows up only
    // after the type changes, between the two checks below.
    f->cbSoloFornitoriAttivi->setChecked(false);
    EXPECT_EQ(codiciRegistro(*f), (QStringList{"CF", "F1", "F2", "F3", "F4", "F5"}));
    f->comboTipologia->setCurrentText("Qualificati");
    EXPECT_EQ(codiciRegistro(*f), (QStringList{"F1", "F4", "F6"}));
}

// Follows a new supplier from the empty form to the database. Starting from "Qualificati" makes
// the reset to "Tutti" visible, and the type filter stays disabled until a code has been entered.
// The legal seat row is there without the test adding it.
TEST_F(FornitoriTest, NuovoFornitoreSalvatoSenzaValutazioneENonInRegistro) {
    auto f = finestra();
    f->comboTipologia->setCurrentText("Qualificati");
    ASSERT_TRUE(f->actNuovoExecute());
    EXPECT_EQ(f->comboTipologia->currentText(), "Tutti");
    EXPECT_FALSE(f->comboTipologia->isEnabled());
    EXPECT_EQ(f->Stato(), fgAfterInsert);
    EXPECT_EQ(f->windowTitle(), "Fornitore: Nuovo");
    ASSERT_EQ(f->Dati().indirizzi.rowCount(), 1);
    EXPECT_EQ(f->Dati().indirizzi.at(0, "tipo_indirizzo").asString(), "SEDE LEGALE");

    // Entries are tidied on the way in: the code "n1" is stored as "N1", and the "mailto:" prefix
    // is dropped from the address.
    scrivi(f->editCodiceFornitore, "n1");
    EXPECT_TRUE(f->comboTipologia->isEnabled());
    scrivi(f->editRagioneSociale, "Nuovo Spa");
    scrivi(f->editEmail, "mailto:info@nuovo.it");
    // The new account is row 0. The test fills in just abi and cab, so the default_fornitore flag
    // checked after the save comes from the window itself.
    f->nuovaBanca();
    f->Dati().banche.setValue(0, "abi", "01234");
    f->Dati().banche.setValue(0, "cab", "56789");
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(), QStringList{});
    EXPECT_EQ(f->Stato(), fgIniziale);
    // After a save the title has a plain space between code and name, whereas a supplier read from
    // the database is shown with " - ". Other tests use this difference too.
    EXPECT_EQ(f->windowTitle(), "Fornitore: N1 Nuovo Spa");
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto='N1' AND fornitore AND NOT cliente"
                    " AND soggetto_attivo AND prefisso_piva='IT' AND valutazione=0 AND email='info@nuovo.it'"),
              1);
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori_indirizzi WHERE codice_soggetto='N1'"
                    " AND tipo_indirizzo='SEDE LEGALE' AND flag_indirizzo_fiscale"),
              1);
    EXPECT_EQ(conta("SELECT count(*) FROM banche_x_clienti_fornitori WHERE codice_soggetto='N1'"
                    " AND default_fornitore AND NOT default_cliente"),
              1);
    // The registry is not read again until it is filtered.
    EXPECT_FALSE(codiciRegistro(*f).contains("N1"));
    f->frameRegistroFornitori->RefreshFiltro();
    EXPECT_TRUE(codiciRegistro(*f).contains("N1"));
}

// F2 has no address in the seed, so a count of 0 shows that the legal seat of the rejected
// supplier was not written under the existing code. The window stays modified, so the entered data
// is still there to be corrected.
TEST_F(FornitoriTest, CodiceGiaUsatoNonScriveNulla) {
    auto f = finestra();
    ASSERT_TRUE(f->actNuovoExecute());
    scrivi(f->editCodiceFornitore, "F2");
    scrivi(f->editRagioneSociale, "Doppione");
    f->actSalva->trigger();
    EXPECT_FALSE(messaggi().isEmpty());
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori_indirizzi WHERE codice_soggetto='F2'"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori WHERE nome_soggetto='Doppione'"), 0);
}

// Edits a contact and removes an address in one save, then checks that the tables match what the
// window showed.
TEST_F(FornitoriTest, SediEContattiSalvatiComeMostrati) {
    auto f = finestra("F1");
    EXPECT_EQ(f->windowTitle(), "Fornitore: F1 - Alfa");
    // Every account, the obsolete one too, and no switch between them.
    EXPECT_EQ(f->Dati().banche.rowCount(), 2);
    EXPECT_FALSE(f->frameBanche->nbiBancheAttive->isVisible());

    ASSERT_EQ(f->Dati().contatti.rowCount(), 1);
    scrivi(f->editContatto, "Rossini");
    // Row 0 is the legal seat, whose deletion is refused with a message and no question. Row 1 is
    // the warehouse, which can go once the queued yes answers the confirmation.
    f->gridIndirizzi->impostaRigaCorrente(0);
    EXPECT_FALSE(f->eliminaIndirizzo());
    EXPECT_EQ(messaggi(), QStringList{"Impossibile eliminare la sede legale"});
    f->gridIndirizzi->impostaRigaCorrente(1);
    risposte().push(Dlg::Si);
    EXPECT_TRUE(f->eliminaIndirizzo());
    // The refusal and the confirmation are on record by now; emptying it lets the check after the
    // save expect no messages at all.
    risposte().azzera();
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(), QStringList{});
    EXPECT_EQ(f->windowTitle(), "Fornitore: F1 Alfa");
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori_contatti WHERE codice_soggetto='F1'"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori_contatti WHERE contatto='Rossini'"
                    " AND settore_aziendale='ACQUISTI'"),
              1);
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori_indirizzi WHERE codice_soggetto='F1'"), 1);
    // The columns no window edits stay as they were.
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori_indirizzi WHERE seriale_indirizzi=801"
                    " AND conto_corrente='CC1' AND cin='X'"),
              1);
}

// An address removed in the window stays in the database until a save, so undoing can bring it
// back. The title returning to the " - " form goes with the supplier being read again, and the
// edited contact and name return to their stored values.
TEST_F(FornitoriTest, AnnullaRileggeIlFornitore) {
    auto f = finestra("F1");
    scrivi(f->editContatto, "Rossini");
    scrivi(f->editRagioneSociale, "Alfa Due");
    f->gridIndirizzi->impostaRigaCorrente(1);
    risposte().push(Dlg::Si);
    ASSERT_TRUE(f->eliminaIndirizzo());
    EXPECT_TRUE(f->DatiModificati());
    f->actAnnulla->trigger();
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_EQ(f->windowTitle(), "Fornitore: F1 - Alfa");
    EXPECT_EQ(f->editRagioneSociale->text(), "Alfa");
    EXPECT_EQ(f->Dati().indirizzi.rowCount(), 2);
    ASSERT_EQ(f->Dati().contatti.rowCount(), 1);
    EXPECT_EQ(f->Dati().contatti.at(0, "contatto").asString(), "Rossi");
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori WHERE nome_soggetto='Alfa'"), 1);
}

// Two checks stop a save in turn: a contact without a name, then deactivating a supplier that has
// an open order, here one with a line in stato_riga 0.
TEST_F(FornitoriTest, ControlliDelSalvataggio) {
    db().execScript("INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto) VALUES (1, 'F1');"
                    "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, stato_riga)"
                    "  VALUES (1, 1, 0);");
    auto f = finestra("F1");
    f->nuovoContatto();
    f->actSalva->trigger();
    // Rows are numbered from 1 in the message: the seeded contact is row 1, so the empty one just
    // added is row 2.
    EXPECT_EQ(messaggi(), QStringList{"Errore: Contatto non assegnato nella riga: 2 dei contatti"});
    scrivi(f->editContatto, "Neri");
    f->cbSoggettoAttivo->click();
    risposte().azzera();
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(), QStringList{"Il Soggetto ha Ordini Fornitore Attivi"});
    EXPECT_TRUE(f->DatiModificati());
    // The window now holds two contacts, but the table still has one: the refused save wrote
    // neither the valid new contact nor the changed active flag.
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori_contatti WHERE codice_soggetto='F1'"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto='F1' AND soggetto_attivo"), 1);
}

// Saving recomputes valutazione, even when the edit has nothing to do with scores. The stored
// values change from 15 to 5 for F1, from 20 to 0 for F3 and from 10 to 0 for F2, while F4 comes
// out at the 20 it already had.
TEST_F(FornitoriTest, ValutazioneDellAnnoPiuRecenteOZero) {
    struct Caso { const char* codice; const char* atteso; };
    // F4's newest year: 7.5 -> 8 and 12.5 -> 12; F1's: the parameter that
    // does not apply counts 0; F3's: the unmet mandatory one counts 0; F2 has
    // no evaluation at all.
    for (auto [codice, atteso] : {Caso{"F4", "20"}, {"F1", "5"}, {"F3", "0"}, {"F2", "0"}}) {
        auto f = finestra(codice);
        // An unrelated field is edited so that the window has something to save.
        scrivi(f->editSitoWeb, "www.esempio.it");
        risposte().azzera();
        f->actSalva->trigger();
        EXPECT_EQ(messaggi(), QStringList{}) << codice;
        const Campo valutazione(db().scalarValue("SELECT valutazione FROM clienti_fornitori WHERE codice_soggetto=:c",
                                                 {{"c", QString(codice)}}));
        EXPECT_EQ(valutazione.asDecimal().normalized().toString(), atteso)
            << codice;
    }
}

// F2 has no evaluations, so a save would set its valutazione to 0. When the write fails, the
// window's copy must show the 10 it had read, not the value worked out for the failed save.
TEST_F(FornitoriTest, SalvataggioFallitoRimetteLaValutazione) {
    auto f = finestra("F2");
    scrivi(f->editRagioneSociale, "Beta Due");
    // Another session takes the row away meanwhile: the save must touch one row.
    db().exec("UPDATE clienti_fornitori SET codice_soggetto='F2X' WHERE codice_soggetto='F2'");
    f->actSalva->trigger();
    EXPECT_FALSE(messaggi().isEmpty());
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(f->Dati().fornitore.at(0, "valutazione").asDecimal().normalized().toString(), "10");
}

// Deletion depends on the roles held. F1 is a supplier only, so its record goes together with its
// addresses, contacts and evaluations; CF is also a customer and keeps its record, address and
// contact.
TEST_F(FornitoriTest, EliminazioneDelFornitore) {
    auto f = finestra("F1");
    risposte().push(Dlg::Si);
    EXPECT_TRUE(f->actEliminaExecute());
    // The question, and nothing after it.
    EXPECT_EQ(messaggi(), QStringList{"Eliminare \rFornitore: F1 - Alfa?"});
    for (TestoSql sql : {TestoSql("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto='F1'"),
                         TestoSql("SELECT count(*) FROM clienti_fornitori_indirizzi WHERE codice_soggetto='F1'"),
                         TestoSql("SELECT count(*) FROM clienti_fornitori_contatti WHERE codice_soggetto='F1'"),
                         TestoSql("SELECT count(*) FROM qualita_valutazione_fornitori WHERE codice_soggetto='F1'")})
        EXPECT_EQ(conta(sql), 0);
    // The registry has been brought up to date by the deletion itself, unlike after a save, where
    // the test for a new supplier has to refresh the filter.
    EXPECT_FALSE(codiciRegistro(*f).contains("F1"));

    // Also a customer: only the supplier role (and its evaluation) goes.
    auto g = finestra("CF");
    risposte().push(Dlg::Si);
    EXPECT_TRUE(g->actEliminaExecute());
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto='CF' AND cliente AND NOT fornitore"),
              1);
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori_indirizzi WHERE codice_soggetto='CF'"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori_contatti WHERE codice_soggetto='CF'"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM qualita_valutazione_fornitori WHERE codice_soggetto='CF'"), 0);
}

// A window may write only if the supplier is still as it read it. Three windows are used in turn:
// one goes stale before saving, one before deleting, and the last is up to date and must succeed.
TEST_F(FornitoriTest, CopiaSuperataDaUnAltraStazioneRifiutataNelSalvareENellEliminare) {
    auto f = finestra("F1");
    // After this window read F1, another station changes its payment terms
    // and makes it a customer too.
    auto altra = altraConnessione();
    altra->exec("UPDATE clienti_fornitori SET codice_termine_pagamento = '30GG', cliente = true"
                " WHERE codice_soggetto = 'F1'");
    // Counts 1 only while the other station's changes and the old name are both in place. It also
    // requires the supplier role: F1 is now a customer too, so a deletion that went through would
    // clear that role and leave the record.
    const TestoSql comeLAltra("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto = 'F1'"
                              " AND codice_termine_pagamento = '30GG' AND cliente AND fornitore"
                              " AND nome_soggetto = 'Alfa'");

    scrivi(f->editRagioneSociale, "Alfa Due");
    f->actSalva->trigger();
    // value() gives an empty string when the list is empty, so a missing message fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(messaggi().value(messaggi().size() - 1), "Il record è stato modificato o eliminato da un altro utente");
    EXPECT_EQ(conta(comeLAltra), 1);

    // A copy of the delete made stale the same way.
    auto e = finestra("F1");
    altra->exec("UPDATE clienti_fornitori SET note_soggetto = 'Nota' WHERE codice_soggetto = 'F1'");
    risposte().azzera();
    risposte().push(Dlg::Si);
    // The call returns true even though the deletion is refused, so the outcome has to be read
    // from the message and the tables.
    EXPECT_TRUE(e->actEliminaExecute());
    EXPECT_EQ(messaggi().value(messaggi().size() - 1),
              fornitori::MessaggioEliminazione + "Il record è stato modificato o eliminato da un altro utente");
    EXPECT_EQ(conta(comeLAltra), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM qualita_valutazione_fornitori WHERE codice_soggetto='F1'"), 2);

    // Two saves in a row from the same window: the second passes only if the window takes its own
    // first save as the new state to compare with, rather than the one it read on opening.
    auto g = finestra("F1");
    for (const char* nome : {"Alfa Due", "Alfa Tre"}) {
        risposte().azzera();
        scrivi(g->editRagioneSociale, nome);
        g->actSalva->trigger();
        EXPECT_TRUE(messaggi().isEmpty()) << messaggi().join(" | ").toStdString();
    }
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto = 'F1'"
                    " AND codice_termine_pagamento = '30GG' AND cliente AND nome_soggetto = 'Alfa Tre'"),
              1);
}

// An order refers to F4, so the deletion fails after being confirmed. The message starts with the
// common deletion text, and the four evaluation rows must still be there: a refused deletion may
// not leave part of its work behind.
TEST_F(FornitoriTest, EliminazioneRifiutataLasciaTutto) {
    db().execScript("INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto) VALUES (1, 'F4');");
    auto f = finestra("F4");
    risposte().push(Dlg::Si);
    EXPECT_TRUE(f->actEliminaExecute());
    const QStringList m = messaggi();
    ASSERT_FALSE(m.isEmpty());
    EXPECT_TRUE(m.last().startsWith(fornitori::MessaggioEliminazione)) << m.last().toStdString();
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto='F4'"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM qualita_valutazione_fornitori WHERE codice_soggetto='F4'"), 4);
}

// Prints the card through the preview and reads the text back from the PDF. The report template is
// first stored in report_standard under the name scheda_fornitore.
TEST_F(FornitoriTest, StampaDellaSchedaFornitore) {
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/scheda_fornitore.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('scheda_fornitore', :corpo)",
              {{"corpo", modello.readAll()}});
    auto f = finestra("F1");
    const QString pdf = cartellaTemporanea() + "/scheda.pdf";
    risposte().azzera();
    // The queued reply is a file path rather than a button: it tells the simulated preview where
    // to put the PDF that is read below.
    risposte().push(pdf);
    // Fixes the Shift key as not pressed, so the action does not depend on the real keyboard;
    // TearDown removes the setting.
    TFormKanvatra::SimulaShift(false);
    f->actSchedaFornitore->trigger();
    // Must hold before the first request is accessed by index. If something other than the preview
    // was asked, the messages are printed to show why.
    ASSERT_EQ(risposte().richieste().size(), 1) << messaggi().join("\n").toStdString();
    EXPECT_EQ(risposte().richieste()[0].genere, "anteprima");
    const QString testo = testoPdf(pdf);
    // Both addresses and both accounts are expected, including "Banca Vecchia", which is marked
    // obsolete.
    for (const char* atteso : {"Scheda Fornitore", "F1 - Alfa", "SEDE LEGALE", "Milano", "MAGAZZINO", "Rossi",
                               "ACQUISTI", "Coordinate bancarie", "Banca Uno", "Banca Vecchia", "56789"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo.toStdString();
    EXPECT_TRUE(f->actVerbaleQualificazione->isVisible());
}

// The window is looked up by its class name as text, so renaming the class means changing the
// registered name as well. TearDown empties the registry again.
TEST_F(FornitoriTest, RegistrataPerIlMenuPrincipale) {
    registraFinestreAnagrafiche();
    EXPECT_TRUE(registroFinestre().haFinestra("TFormFornitori"));
}
