/*
 * Tests the rules, the window and the saving of the company master data against a PostgreSQL test
 * database. The first tests call the functions of azienda on a DatiAzienda, without a window. The
 * others put rows in the tables, open the window with finestra(), edit its widgets or the row sets
 * behind them, trigger the save and compare messages, title and tables. Rows have to be in place
 * before finestra(), because the window loads while it is built. Dialogs are answered from
 * risposte(), which also logs them, so a test clears the log before the step whose messages it
 * checks.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "masterdata/RegistrazioniAnagrafiche.h"
#include "masterdata/azienda/AnagraficaAzienda.h"
#include "masterdata/azienda/TFormAnagraficaAzienda.h"
#include "masterdata/azienda/TFrameParametriAziendali.h"
#include "support/CellaGriglia.h"
#include "support/DbTest.h"
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace Dlg = KvaMessageDialog;

namespace {

// A tiny valid bitmap: 1x1 pixel, 24 bits.
QByteArray bitmapDiProva(char colore) {
    QByteArray b = QByteArray::fromHex("424d3a000000000000003600000028000000010000000100000001001800000000000400000000000000"
                                       "00000000000000000000");
    // The pixel takes three bytes and a bitmap row is padded to a multiple of four, so one more
    // byte follows.
    b.append(QByteArray(3, colore));
    b.append('\0');
    return b;
}

// Each test gets a fresh fixture, but risposte() and registroFinestre() live outside it, so they
// are emptied here and not by destruction.
class AnagraficaAziendaTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Requests logged by an earlier test would show up in messaggi(), and an answer left in
        // the queue could be taken by this test's first question.
        risposte().azzera();
    }
    void TearDown() override {
        // A form registered by one test must not still be found by the next.
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    // The company AZ1 with its registered office, a second site, one contact,
    // an active and an obsolete bank, the configuration row and parameters.
    void aziendaEsistente() {
        // The site serials are fixed at 901 and 902 so that tests can name them. Rossi hangs on
        // 902, not on the registered office: a contact that lost its site during a save would be
        // noticed.
        db().execScript(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, partita_iva) VALUES ('AZ1', 'Alfa Srl', '123');"
            "INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi, flag_indirizzo_fiscale,"
            "  tipo_indirizzo, citta) VALUES ('AZ1', 901, true, 'SEDE LEGALE', 'Milano'),"
            "  ('AZ1', 902, false, 'MAGAZZINO', 'Lodi');"
            "INSERT INTO clienti_fornitori_contatti (codice_soggetto, contatto, seriale_indirizzi, settore_aziendale)"
            "  VALUES ('AZ1', 'Rossi', 902, 'ACQUISTI');"
            "INSERT INTO banche_x_clienti_fornitori (codice_soggetto, nome_banca, abi, cab, obsoleta)"
            "  VALUES ('AZ1', 'Banca Uno', '01234', '56789', false), ('AZ1', 'Banca Vecchia', '11111', '22222', true);"
            "INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value) VALUES ('Azienda', '*', 'Codice', 'AZ1');"
            "INSERT INTO parametri_aziendali (codice_soggetto, anno_esercizio, codice_regime_fiscale)"
            "  VALUES ('AZ1', 2026, 'RF01');");
        // Called after the inserts, so that the data module's handler runs with AZ1 already in the
        // tables.
        md().DB2AfterConnect();
    }

    // Builds the window as the tests need it. The unique_ptr owns it, so deletion on close is
    // switched off: otherwise closing it would delete the object a second owner still holds.
    std::unique_ptr<TFormAnagraficaAzienda> finestra() {
        auto f = std::make_unique<TFormAnagraficaAzienda>();
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        // Saving writes image files, and this keeps them inside the test's temporary folder. The
        // subfolder does not exist yet: the save has to create it.
        f->impostaCartellaImmagini(immagini_.filePath("azienda"));
        return f;
    }

    // The texts of the messages shown since the last azzera().
    QStringList messaggi() const {
        // Questions and file choosers are logged too, so only requests of the kind "messaggio" are
        // taken, in the order they were shown.
        QStringList t;
        for (const RichiestaDialogo& r : risposte().richieste())
            if (r.genere == "messaggio") t << r.testo;
        return t;
    }

    // Saves as the toolbar does; an error is shown, not thrown.
    void salva(TFormAnagraficaAzienda& f) { f.actSalva->trigger(); }

    // setText() does not emit editingFinished, which Qt sends when the user confirms or leaves the
    // field. It is emitted by hand so that the handlers tied to it run.
    void scrivi(QLineEdit* e, const QString& testo) {
        e->setText(testo);
        emit e->editingFinished();
    }

    // Deleted with its contents when the fixture goes, so image files do not pass from one test to
    // the next.
    QTemporaryDir immagini_;
};

// ---- the rules ------------------------------------------------------------------------

TEST_F(AnagraficaAziendaTest, RegoleDelleBancheEDeiContatti) {
    DatiAzienda d;
    azienda::nuovaAzienda(db(), d);
    // A null pointer becomes NULL and "" stays an empty string: both count as missing. With both
    // codes NULL the ABI error comes out, so ABI is checked before CAB. "1234" is one digit short
    // and "5678A" has a letter among its five characters.
    struct Caso { const char* abi; const char* cab; const char* errore; };
    for (auto [abi, cab, errore] : {Caso{nullptr, nullptr, "Errore: Inserire il codice ABI della banca"},
                                    {"01234", "", "Errore: Inserire il codice CAB della banca"},
                                    {"1234", "56789", "Valore ABI errato"},
                                    {"01234", "5678A", "Valore CAB errato"},
                                    {"01234", "56789", nullptr}}) {
        // Drops the bank added for the previous case. Without this its wrong codes would still be
        // in the set and could raise the error in place of the case under test.
        d.banche.cancelUpdates();
        const int r = azienda::aggiungiBanca(d);
        d.banche.setValue(r, "abi", abi ? QVariant(abi) : QVariant());
        d.banche.setValue(r, "cab", cab ? QVariant(cab) : QVariant());
        // No expected message means that the pair must be accepted.
        if (!errore) {
            EXPECT_NO_THROW(azienda::validaBanche(d.banche));
            continue;
        }
        try {
            azienda::validaBanche(d.banche);
            ADD_FAILURE() << "accettata: " << abi << " " << cab;
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), errore);
        }
    }

    // The third contact has an empty name. The message counts rows from 1, so index 2 is reported
    // as row 3.
    for (const char* nome : {"Rossi", "Verdi", "", "Bianchi"})
        d.contatti.setValue(azienda::aggiungiContatto(d, 1), "contatto", nome);
    try {
        azienda::validaContatti(d.contatti);
        ADD_FAILURE() << "contatto senza nome accettato";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "Errore: Contatto non assegnato nella riga: 3 dei contatti");
    }

    // Prefixes and the edition name are compared with their case: "mailto:" is cut, "MailTo:" is
    // left whole, and "portiva" is not "Portiva".
    EXPECT_EQ(azienda::senzaPrefisso("mailto:a@b.it", "mailto:"), "a@b.it");
    EXPECT_EQ(azienda::senzaPrefisso("MailTo:a@b.it", "mailto:"), "MailTo:a@b.it");
    EXPECT_EQ(azienda::senzaPrefisso("http://www.x.it", "http://"), "www.x.it");
    EXPECT_TRUE(azienda::edizioneControlloAccessi("Portiva"));
    EXPECT_FALSE(azienda::edizioneControlloAccessi("portiva"));
    EXPECT_FALSE(azienda::edizioneControlloAccessi("kanvatra"));
}

TEST_F(AnagraficaAziendaTest, NuovaAziendaHaSedeLegaleNumerataEDefault) {
    DatiAzienda d;
    // False says that no company was found, yet the data is not left empty: it holds a new company
    // ready to be filled in.
    EXPECT_FALSE(azienda::carica(db(), d));
    // Asserted, not just expected, because the lines below read row 0.
    ASSERT_EQ(d.azienda.rowCount(), 1);
    EXPECT_EQ(d.azienda.at(0, "prefisso_piva").asString(), "IT");
    EXPECT_FALSE(d.azienda.at(0, "cliente").asBoolean());
    EXPECT_FALSE(d.azienda.at(0, "fornitore").asBoolean());
    ASSERT_EQ(d.indirizzi.rowCount(), 1);
    EXPECT_EQ(d.indirizzi.at(0, "tipo_indirizzo").asString(), "SEDE LEGALE");
    EXPECT_TRUE(d.indirizzi.at(0, "flag_indirizzo_fiscale").asBoolean());
    // The registered office is the one site a new company has, and it is already protected from
    // deletion.
    EXPECT_FALSE(azienda::indirizzoEliminabile(d.indirizzi, 0));
    // Serials come from the never-restarting counter: the next site gets the next one.
    const int primo = d.indirizzi.at(0, "seriale_indirizzi").asInteger();
    EXPECT_EQ(d.indirizzi.at(azienda::aggiungiIndirizzo(db(), d), "seriale_indirizzi").asInteger(), primo + 1);
    EXPECT_EQ(d.banche.rowCount(), 0);
    EXPECT_EQ(d.contatti.rowCount(), 0);
}

TEST_F(AnagraficaAziendaTest, BancheNumerateFuoriDalSalvataggioInOrdine) {
    DatiAzienda d;
    azienda::nuovaAzienda(db(), d);
    for (int i = 0; i < 3; ++i) azienda::aggiungiBanca(d);
    // Numbers all the new banks in one pass, in row order: if the first gets 7, the others get 8
    // and 9.
    azienda::numeraBanche(db(), d.banche);
    const int primo = d.banche.at(0, "id_banca").asInteger();
    EXPECT_EQ(d.banche.at(1, "id_banca").asInteger(), primo + 1);
    EXPECT_EQ(d.banche.at(2, "id_banca").asInteger(), primo + 2);
    // Two checks, because the flag has to be a real false and not a NULL that reads like one.
    EXPECT_FALSE(d.banche.at(2, "riba_accredito_immediato").asBoolean());
    EXPECT_FALSE(d.banche.value(2, "riba_accredito_immediato").isNull());
}

// ---- the window -----------------------------------------------------------------------

TEST_F(AnagraficaAziendaTest, SenzaConfigurazioneAvvisaEIlSalvataggioNonCreaLaRiga) {
    // The tables hold no company and no configuration row, so the warning comes while the window
    // is being built.
    auto f = finestra();
    ASSERT_FALSE(messaggi().isEmpty());
    EXPECT_EQ(messaggi().first(), azienda::messaggioAziendaMancante());
    EXPECT_TRUE(f->windowTitle().startsWith("Anagrafica Azienda : Avvio"));
    // A new company counts as modified before anything is typed, so it can be saved straight away.
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(f->Dati().indirizzi.rowCount(), 1);

    // Typed in lower case and saved in upper case: the queries below look for 'NUOVA'.
    f->editCodiceAzienda->setText("nuova");
    f->editRagioneSociale->setText("Nuova Spa");
    // The regime is required for saving. The entry is looked up by its code, not by its text or
    // position.
    f->comboRegimeFiscale->setCurrentIndex(f->comboRegimeFiscale->findData("RF01"));
    risposte().azzera();
    salva(*f);
    EXPECT_TRUE(messaggi().isEmpty()) << messaggi().join("|").toStdString();
    EXPECT_EQ(db().scalar<QString>("SELECT nome_soggetto FROM clienti_fornitori WHERE codice_soggetto='NUOVA'"),
              "Nuova Spa");
    EXPECT_EQ(db().scalar<QString>("SELECT tipo_indirizzo FROM clienti_fornitori_indirizzi"
                                   " WHERE codice_soggetto='NUOVA' AND flag_indirizzo_fiscale"),
              "SEDE LEGALE");
    // The save updates a configuration row that exists, as the next test shows, but does not
    // insert a missing one.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM sys_config_kanvatra WHERE categoria='Azienda'"), 0);
    // After the save the title shows code and name in place of the starting text, and nothing is
    // pending any more.
    EXPECT_EQ(f->windowTitle(), "Anagrafica Azienda: NUOVA Nuova Spa");
    EXPECT_FALSE(f->DatiModificati());

    // Still no row: the next opening warns again.
    risposte().azzera();
    auto g = finestra();
    EXPECT_TRUE(messaggi().contains(azienda::messaggioAziendaMancante()));
}

TEST_F(AnagraficaAziendaTest, ConfigurazioneSuCodiceInesistentePuntaAllaNuovaAzienda) {
    // The row exists but names a company that does not: the window warns as if there were no row.
    // The save then moves the value from X to the new code AZ9.
    db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value) VALUES ('Azienda','*','Codice','X')");
    auto f = finestra();
    EXPECT_TRUE(messaggi().contains(azienda::messaggioAziendaMancante()));
    f->editCodiceAzienda->setText("AZ9");
    f->comboRegimeFiscale->setCurrentIndex(f->comboRegimeFiscale->findData("RF02"));
    salva(*f);
    EXPECT_EQ(db().scalar<QString>("SELECT value FROM sys_config_kanvatra WHERE categoria='Azienda'"), "AZ9");
    // The parameters row did not exist either, and the save creates it with the chosen regime.
    EXPECT_EQ(db().scalar<QString>("SELECT codice_regime_fiscale FROM parametri_aziendali"), "RF02");
}

TEST_F(AnagraficaAziendaTest, CodiceRinominatoSpostaConfigurazioneSediContattiEBanche) {
    aziendaEsistente();
    auto f = finestra();
    EXPECT_TRUE(messaggi().isEmpty()) << messaggi().join("|").toStdString();
    EXPECT_EQ(f->windowTitle(), "Anagrafica Azienda: AZ1 Alfa Srl");
    ASSERT_EQ(f->Dati().indirizzi.rowCount(), 2);
    EXPECT_EQ(f->Dati().indirizzi.at(0, "tipo_indirizzo").asString(), "SEDE LEGALE");   // registered office first
    EXPECT_EQ(f->Dati().banche.rowCount(), 1);                                          // active banks only

    // The code is the key that sites, contacts, banks, parameters and configuration refer to.
    // Changing it together with a new contact and a parameter puts all of these into one save.
    f->editCodiceAzienda->setText("AZ2");
    f->editRagioneSociale->setText("Alfa Due Srl");
    f->nuovoContatto();
    // The field writes to the current contact, so the contact has to be added first: "Verdi" then
    // becomes the name in the new row and not a new name for Rossi.
    f->editResponsabile->setText("Verdi");
    // Set directly in the row behind the page. The data module must reflect it after the save, in
    // GestioneSN.
    f->frameParametri->parametri().setValue(0, "sn_creati_in_produzione", true);
    salva(*f);
    EXPECT_TRUE(messaggi().isEmpty()) << messaggi().join("|").toStdString();

    EXPECT_EQ(db().scalar<QString>("SELECT value FROM sys_config_kanvatra WHERE categoria='Azienda'"), "AZ2");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto='AZ1'"), 0);
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(seriale_indirizzi::text, ',' ORDER BY seriale_indirizzi)"
                                   " FROM clienti_fornitori_indirizzi WHERE codice_soggetto='AZ2'"),
              "901,902");
    // The contacts keep their sites; the new one belongs to the focused site.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(contatto || ':' || seriale_indirizzi, ',' ORDER BY contatto)"
                                   " FROM clienti_fornitori_contatti WHERE codice_soggetto='AZ2'"),
              "Rossi:902,Verdi:901");
    // Both banks follow the new code, although the window had loaded only the active one: the
    // rename also has to reach rows that are not in the row set.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM banche_x_clienti_fornitori WHERE codice_soggetto='AZ2'"), 2);
    EXPECT_EQ(f->windowTitle(), "Anagrafica Azienda: AZ2 Alfa Due Srl");
    // The data module shows the company as saved.
    EXPECT_EQ(md().CodiceAzienda, "AZ2");
    EXPECT_EQ(md().queryAzienda.at(0, "nome_soggetto").asString(), "Alfa Due Srl");
    EXPECT_TRUE(md().GestioneSN);

    // A second save writes the same again, under the same code.
    f->editRagioneSociale->setText("Alfa Tre Srl");
    salva(*f);
    EXPECT_TRUE(messaggi().isEmpty()) << messaggi().join("|").toStdString();
    // Still Rossi and Verdi: saving contacts again must not duplicate them.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM clienti_fornitori_contatti WHERE codice_soggetto='AZ2'"), 2);
}

TEST_F(AnagraficaAziendaTest, RegimeMancanteEBancaSenzaCabNonSalvano) {
    aziendaEsistente();
    auto f = finestra();
    f->editRagioneSociale->setText("Cambiata");
    // The clearing action is found by its object name, inside the combo. It has to leave NULL in
    // the parameters row, not an empty code.
    f->comboRegimeFiscale->findChild<QAction*>("actSvuotaRegimeFiscale")->trigger();
    EXPECT_TRUE(f->frameParametri->parametri().value(0, "codice_regime_fiscale").isNull());
    salva(*f);
    EXPECT_TRUE(messaggi().contains("Errore: Inserire Regime Fiscale Valido")) << messaggi().join("|").toStdString();
    // The refusal comes before anything is kept: the table has the old name, while the window
    // still holds the new one as a pending change.
    EXPECT_EQ(db().scalar<QString>("SELECT nome_soggetto FROM clienti_fornitori"), "Alfa Srl");
    EXPECT_TRUE(f->DatiModificati());

    f->frameParametri->parametri().setValue(0, "codice_regime_fiscale", "RF01");
    f->navBarBanche->nbiAggiungi->trigger();
    // The new bank is the last row. The index stays good after the refused save, because the row
    // set is not reloaded, and the row is completed through it below.
    const int r = f->Dati().banche.rowCount() - 1;
    f->Dati().banche.setValue(r, "abi", "03069");
    risposte().azzera();
    salva(*f);
    EXPECT_TRUE(messaggi().contains("Errore: Inserire il codice CAB della banca")) << messaggi().join("|").toStdString();
    // The two banks from the setup; the incomplete one was not written.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM banche_x_clienti_fornitori"), 2);

    f->Dati().banche.setValue(r, "cab", "09400");
    KvaRowSetModel* m = f->gridBanche->modello();
    // Goes through the grid's model, as a typed cell does, and not through the row set: on this
    // path "it" becomes "IT".
    ASSERT_TRUE(m->impostaValore(r, m->colonnaDi("paese"), "it"));
    EXPECT_EQ(f->Dati().banche.at(r, "paese").asString(), "IT");
    risposte().azzera();
    salva(*f);
    EXPECT_TRUE(messaggi().isEmpty()) << messaggi().join("|").toStdString();
    // The columns nobody filled in get their defaults: a bank for customers, not for suppliers,
    // not obsolete.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM banche_x_clienti_fornitori WHERE abi='03069' AND default_cliente"
                               " AND NOT default_fornitore AND NOT obsoleta"),
              1);
}

// "Ck Digit" takes two digits and "Cin" one letter as they are typed; a stored
// value that does not fit is shown as it is and its row is not saved.
TEST_F(AnagraficaAziendaTest, CkDigitECinRifiutanoCioCheNonCiSta) {
    aziendaEsistente();
    // Such a value cannot be typed in, so it is put in the table before the window loads it.
    db().execScript("UPDATE banche_x_clienti_fornitori SET check_digit = 'ABC' WHERE nome_banca = 'Banca Uno';");
    auto f = finestra();
    // The cells are typed into below, so the window is shown with the bank page in front.
    f->show();
    f->schede->setCurrentWidget(f->tsBanche);
    KvaGriglia* g = f->gridBanche;
    RowSet& banche = f->Dati().banche;
    EXPECT_EQ(g->modello()->index(0, g->modello()->colonnaDi("check_digit")).data().toString(), "ABC");

    // Changes another column of the same row. That is enough for the row to be saved, and so for
    // its old check digit to be validated and refused.
    ASSERT_TRUE(cellaGriglia::digita(g, 0, "nome_banca", "Banca Una"));
    salva(*f);
    EXPECT_EQ(messaggi(), QStringList{"Valore Check Digit errato: due cifre"});
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM banche_x_clienti_fornitori WHERE nome_banca = 'Banca Uno'"), 1);

    // The cases run in order on the same row, so each starts from the value left before. "7A"
    // gives 7, "123" gives 12, and "X" is refused and leaves 12. The empty cin stays empty on "1",
    // "x" becomes X, "YZ" stops at Y, and the last "1" leaves Y.
    struct Caso { const char* campo; const char* digitato; const char* atteso; };
    for (auto [campo, digitato, atteso] : {Caso{"check_digit", "7A", "7"}, {"check_digit", "123", "12"},
                                           {"check_digit", "X", "12"}, {"cin", "1", ""}, {"cin", "x", "X"},
                                           {"cin", "YZ", "Y"}, {"cin", "1", "Y"}}) {
        ASSERT_TRUE(cellaGriglia::digita(g, 0, campo, digitato)) << campo;
        EXPECT_EQ(banche.at(0, campo).asString(), atteso) << campo << " " << digitato;
    }
    risposte().azzera();
    salva(*f);
    EXPECT_TRUE(messaggi().isEmpty()) << messaggi().join("|").toStdString();
    // With a valid check digit the row is saved whole, including the name whose saving was refused
    // before.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM banche_x_clienti_fornitori"
                               " WHERE nome_banca = 'Banca Una' AND check_digit = '12' AND cin = 'Y'"),
              1);
}

TEST_F(AnagraficaAziendaTest, SedeLegaleNonSiEliminaLeAltreSi) {
    aziendaEsistente();
    auto f = finestra();
    // The registered office is listed first, so row 0 is the protected one. No answer is queued,
    // because the refusal comes with a message and no question.
    f->gridIndirizzi->impostaRigaCorrente(0);
    EXPECT_FALSE(f->eliminaIndirizzo());
    EXPECT_TRUE(messaggi().contains(azienda::MessaggioSedeLegale));
    EXPECT_EQ(f->Dati().indirizzi.rowCount(), 2);

    f->gridIndirizzi->impostaRigaCorrente(1);
    // The confirmation takes its answer from the queue, so the answer has to be there before the
    // call. The row leaves the table only at the save that follows.
    risposte().push(Dlg::Si);
    EXPECT_TRUE(f->eliminaIndirizzo());
    salva(*f);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM clienti_fornitori_indirizzi"), 1);
}

TEST_F(AnagraficaAziendaTest, PrefissiTolti) {
    aziendaEsistente();
    auto f = finestra();
    scrivi(f->editEmail, "mailto:info@alfa.it");
    scrivi(f->editPec, "mailto:alfa@pec.it");
    scrivi(f->editSitoWeb, "http://www.alfa.it");
    // The contact fields show and write the current row of the grid, so a row must be chosen
    // before typing.
    f->gridContatti->impostaRigaCorrente(0);
    scrivi(f->editEmailContatto, "MailTo:rossi@alfa.it");   // another case stays as typed
    salva(*f);
    // One string checks the three fields together: in SQL a NULL in any of them would make the
    // whole result NULL.
    EXPECT_EQ(db().scalar<QString>("SELECT email || ' ' || pec || ' ' || sito_web FROM clienti_fornitori"),
              "info@alfa.it alfa@pec.it www.alfa.it");
    EXPECT_EQ(db().scalar<QString>("SELECT email FROM clienti_fornitori_contatti"), "MailTo:rossi@alfa.it");
}

TEST_F(AnagraficaAziendaTest, LogoSalvatoNelDatabaseEScrittoComeFile) {
    aziendaEsistente();
    QTemporaryDir sorgente;
    const QString bmp = sorgente.filePath("logo.bmp");
    {
        // The inner block closes the file, and so flushes it, before the window reads it.
        QFile file(bmp);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bitmapDiProva('\x7f'));
    }
    auto f = finestra();
    // The file chooser is answered with a list of paths, queued before the call that opens it.
    risposte().push(QStringList{bmp});
    f->inserisciImmagine("logo_azienda");
    EXPECT_TRUE(f->DatiModificati());
    salva(*f);
    EXPECT_TRUE(messaggi().isEmpty()) << messaggi().join("|").toStdString();
    // The image has to reach both places byte for byte: the database column and the file in the
    // image folder.
    EXPECT_EQ(Campo(db().scalarValue("SELECT logo_azienda FROM parametri_aziendali")).asBytes(), bitmapDiProva('\x7f'));
    QFile scritto(immagini_.filePath("azienda/logo.bmp"));
    ASSERT_TRUE(scritto.open(QIODevice::ReadOnly));
    EXPECT_EQ(scritto.readAll(), bitmapDiProva('\x7f'));
    // Only logo_azienda was set, but the save writes the file of the other logo too.
    EXPECT_TRUE(QFile::exists(immagini_.filePath("azienda/logo_ente.bmp")));

    // Cleared: NULL in the database, an empty file.
    f->cancellaImmagine("logo_azienda");
    salva(*f);
    EXPECT_TRUE(db().scalarValue("SELECT logo_azienda FROM parametri_aziendali").isNull());
    EXPECT_EQ(QFileInfo(immagini_.filePath("azienda/logo.bmp")).size(), 0);
}

TEST_F(AnagraficaAziendaTest, CartellaImmaginiImpossibileNonFermaIlSalvataggio) {
    aziendaEsistente();
    // A file where the folder should be: the folder cannot be made.
    QFile ostacolo(immagini_.filePath("file"));
    ASSERT_TRUE(ostacolo.open(QIODevice::WriteOnly));
    ostacolo.close();
    auto f = finestra();
    // Replaces the folder given by finestra() with one below a plain file.
    f->impostaCartellaImmagini(immagini_.filePath("file/azienda"));
    f->frameParametri->parametri().setValue(0, "logo_ente_certificatore", bitmapDiProva('\x01'));
    f->editRagioneSociale->setText("Con Logo");
    salva(*f);
    // The image file is a copy of what the database holds, so failing to write it neither shows a
    // message nor undoes the save.
    EXPECT_TRUE(messaggi().isEmpty()) << messaggi().join("|").toStdString();
    EXPECT_EQ(Campo(db().scalarValue("SELECT logo_ente_certificatore FROM parametri_aziendali")).asBytes(), bitmapDiProva('\x01'));
}

TEST_F(AnagraficaAziendaTest, UnaParteSuccessivaCheFallisceAnnullaTuttoIlSalvataggio) {
    aziendaEsistente();
    // Every insert of a contact now fails. The test adds no contact, so the failure also shows
    // that the save inserts the existing ones again when it writes them.
    db().execScript(
        "CREATE FUNCTION rifiuta_contatto() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN RAISE EXCEPTION 'contatto rifiutato'; END $$;"
        "CREATE TRIGGER rifiuta BEFORE INSERT ON clienti_fornitori_contatti"
        " FOR EACH ROW EXECUTE FUNCTION rifiuta_contatto();");
    auto f = finestra();
    f->editCodiceAzienda->setText("AZ2");
    f->editRagioneSociale->setText("Mai Salvata");
    f->navBarBanche->nbiAggiungi->trigger();
    const int r = f->Dati().banche.rowCount() - 1;
    f->Dati().banche.setValue(r, "abi", "03069");
    f->Dati().banche.setValue(r, "cab", "09400");
    salva(*f);
    EXPECT_FALSE(messaggi().isEmpty());
    // Company, configuration, banks and sites are all as before: the parts that had been written
    // were undone with the one that failed.
    EXPECT_EQ(db().scalar<QString>("SELECT codice_soggetto || ' ' || nome_soggetto FROM clienti_fornitori"),
              "AZ1 Alfa Srl");
    EXPECT_EQ(db().scalar<QString>("SELECT value FROM sys_config_kanvatra WHERE categoria='Azienda'"), "AZ1");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM banche_x_clienti_fornitori"), 2);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM clienti_fornitori_indirizzi WHERE codice_soggetto='AZ1'"), 2);
    // The pending changes stay for another attempt.
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(f->Dati().codice(), "AZ2");

    // With the obstacle gone, the same window saves without anything being typed again. The third
    // bank shows that the rolled-back save had not marked the new row as already stored.
    db().exec("DROP TRIGGER rifiuta ON clienti_fornitori_contatti");
    risposte().azzera();
    salva(*f);
    EXPECT_TRUE(messaggi().isEmpty()) << messaggi().join("|").toStdString();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM banche_x_clienti_fornitori WHERE codice_soggetto='AZ2'"), 3);
}

TEST_F(AnagraficaAziendaTest, BancheAttiveOTutte) {
    aziendaEsistente();
    auto f = finestra();
    // The caption names the list being shown, not the one a click would bring.
    EXPECT_EQ(f->nbiBancheAttive->text(), "Banche Attive");
    f->nbiBancheAttive->trigger();
    EXPECT_EQ(f->Dati().banche.rowCount(), 2);
    EXPECT_EQ(f->nbiBancheAttive->text(), "Banche");
    f->nbiBancheAttive->trigger();
    EXPECT_EQ(f->Dati().banche.rowCount(), 1);
    EXPECT_EQ(f->nbiBancheAttive->text(), "Banche Attive");

    // A bank being edited is not dropped by the switch.
    f->Dati().banche.setValue(0, "nome_banca", "BANCA MODIFICATA");
    risposte().azzera();
    f->nbiBancheAttive->trigger();
    EXPECT_EQ(f->nbiBancheAttive->text(), "Banche Attive");
    EXPECT_EQ(f->Dati().banche.at(0, "nome_banca").asString(), "BANCA MODIFICATA");
    EXPECT_EQ(messaggi(), QStringList{"Salvare le modifiche alle banche prima di cambiare l'elenco"});
}

TEST_F(AnagraficaAziendaTest, BarraPagineEdEdizioneControlloAccessi) {
    aziendaEsistente();
    {
        // The inner block destroys this window before the executable name is changed for the
        // second one.
        auto f = finestra();
        EXPECT_TRUE(f->actSalva->isVisible());
        EXPECT_TRUE(f->actEsci->isVisible());
        for (QAction* a : {f->actNuovo, f->actElimina, f->actStampa, f->actAnnulla}) EXPECT_FALSE(a->isVisible());
        QStringList pagine;
        for (int i = 0; i < f->schede->count(); ++i) pagine << f->schede->tabText(i);
        // The order counts: pages are reached by index, here and in the costing tests, which
        // expect the costs at 5.
        EXPECT_EQ(pagine, (QStringList{"Dati Aziendali", "Banche", "Tabelle", "Orari Aziendali", "Parametri Aziendali",
                                       "Gestione Costi"}));
        EXPECT_EQ(f->schede->currentIndex(), 0);
    }
    const QString prima = md().NomeEseguibile;
    md().NomeEseguibile = "Portiva";
    auto f = finestra();
    // The edition is read while the window is built, so the name can be put back at once. The data
    // module outlives this window and must not keep the changed name.
    md().NomeEseguibile = prima;
    EXPECT_TRUE(f->schede->isTabVisible(0));
    // In this edition the pages from 1 to 4 are hidden but not removed, so the indexes stay the
    // same.
    for (int i = 1; i < 5; ++i) EXPECT_FALSE(f->schede->isTabVisible(i)) << i;
    EXPECT_TRUE(f->schede->isTabVisible(5));   // the costing runs stay
}

TEST_F(AnagraficaAziendaTest, AggiornaDatiConModificheChiedeDiSalvare) {
    aziendaEsistente();
    auto f = finestra();
    f->editRagioneSociale->setText("Modificata");
    // Reloading would overwrite the pending name, so the window asks for a save instead.
    f->AggiornaDati();
    EXPECT_TRUE(messaggi().contains("Effettuare il Salvataggio prima di eseguire il Refresh della Form"));
}

TEST_F(AnagraficaAziendaTest, RegistrataPerIlMenuPrincipale) {
    aziendaEsistente();
    // The registry is emptied after each test of this fixture, so the forms are registered here.
    registraFinestreAnagrafiche();
    ASSERT_TRUE(registroFinestre().haFinestra("TFormAnagraficaAzienda"));
    // Created without a parent, so the test owns the window and deletes it.
    QWidget* w = registroFinestre().crea("TFormAnagraficaAzienda", nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), "TFormAnagraficaAzienda");
    delete w;
}

}  // namespace
