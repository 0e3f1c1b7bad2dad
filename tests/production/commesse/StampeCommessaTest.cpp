/*
 * Checks how job orders are printed, from the rows, variables and filters behind tickets and
 * labels up to the serial panel and print menu that use them. The fixture seeds a launched order
 * and a serialised one, stores the report templates in the database and creates a host window. A
 * print's preview is answered with a PDF path, and the test reads the text back from that file.
 * Serial labels take one of two routes by the stored 'Driver' value: the report, or a dialog
 * looked up by name in the window registry.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFormKanvatra.h"
#include "db/Errors.h"
#include "production/commesse/Commesse.h"
#include "production/commesse/CommesseTestComune.h"
#include "production/commesse/MenuStampaCommessa.h"
#include "production/commesse/Staccati.h"
#include "production/commesse/StampeCommessa.h"
#include "production/commesse/TFormCommesse.h"
#include "production/commesse/TFrameSerialiCommessa.h"
#include "shared_units/ExceptLog.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QLineEdit>
#include <QToolBar>
#include <gtest/gtest.h>
#include <memory>

namespace Dlg = KvaMessageDialog;

// The serial-port label dialog as the panel sees it: records what it was
// given and answers as told.
class DialogoPortaRegistrato : public QDialog {
    Q_OBJECT
public:
    explicit DialogoPortaRegistrato(QWidget* owner) : QDialog(owner) {}
    // Overrides the modal loop, so the click that opens the dialog returns at once. The values
    // arrive as dynamic properties, which must be set before exec(); one that was not set would
    // come back as an invalid QVariant and break the comparison with the expected list.
    int exec() override {
        ricevuto = {property("CodiceCommessa"), property("SNDa"), property("SNA"), property("Elenco"),
                    property("ModoElenco")};
        return esito;
    }
    // Static because the registry's factory builds the dialog and the test holds no pointer to it.
    // The value outlives the dialog, and also the test, so it must be read after the click it
    // belongs to.
    static inline QVariantList ricevuto;
    static inline int esito = QDialog::Accepted;
};

namespace {

// Job order C1 of ASS (phases 10 MONT and 20 COLL) launched; SER job order S1
// with serials 40..44 (label code PN77).
class StampeCommessaTest : public CommesseDbTest {
protected:
    void SetUp() override {
        CommesseDbTest::SetUp();
        creaCommessa("C1", "ASS", 10);
        // S1 is left without a launch on purpose: the window test at the end expects its ticket
        // print to be disabled.
        staccati::lancia(db(), "C1");
        creaCommessa("S1", "SER", 5);
        db().exec("INSERT INTO sn (codice_articolo, sn, codice_commessa, fase, codice_etichetta)"
                  " SELECT 'SER', g, 'S1', 0, 'PN77' FROM generate_series(40, 44) g");
        // The templates come from the reports folder beside the migrations, so the PDF checks run
        // on those layouts. A template that cannot be opened stops the setup and is named in the
        // failure.
        for (const char* nome : {"staccati_produzione", "staccati_produzione_no_sn", "serial_numbers",
                                 "serial_numbers_custom", "serial_group", "etichetta_produzione",
                                 "gestione_commessa_produzione"}) {
            QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/" + nome + ".fr3");
            ASSERT_TRUE(modello.open(QIODevice::ReadOnly)) << nome;
            db().exec("INSERT INTO report_standard (report_name, report_body) VALUES (:nome, :corpo)",
                      {{"nome", QString::fromUtf8(nome)}, {"corpo", modello.readAll()}});
        }
        finestra_ = std::make_unique<TFormKanvatra>();
        risposte().azzera();
    }
    // The window goes first, and with it the panels it owns, while the database is still there.
    // The dialog is unregistered here for all tests, so a failed assertion in the one that
    // registers it cannot leave it behind for the next.
    void TearDown() override {
        finestra_.reset();
        registroFinestre().rimuovi("TFormGestioneStampeKanvatra");
        CommesseDbTest::TearDown();
    }
    // Runs a print whose preview is answered with a PDF; its text.
    QString stampaInPdf(const std::function<void()>& stampa) {
        const QString pdf = cartellaTemporanea() + "/stampa.pdf";
        // A file left by an earlier print would let a print that writes nothing pass on old text.
        QFile::remove(pdf);
        risposte().azzera();
        // The path has to be queued before the print runs, because the preview takes its answer
        // during the call.
        risposte().push(pdf);
        stampa();
        return testoPdf(pdf);
    }
    // The value is stored as text, so a test can also store one that is no boolean. This inserts a
    // row; a test that needs a second value updates that row instead.
    void impostaDriver(const QString& valore) {
        db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
                  " VALUES ('Stampa_SN', '*', 'Driver', :v)",
                  {{"v", valore}});
    }
    // The panel receives the address of commessa_, which is why the row set is a member and not a
    // local. The panel is a child of finestra_, which deletes it, so a test must not.
    TFrameSerialiCommessa* pannello(const QString& commessa) {
        commessa_ = commesse::leggiCommessa(db(), commessa);
        auto* p = new TFrameSerialiCommessa(finestra_.get());
        p->ImpostaCommessa(&commessa_);
        p->CaricaListaSN();
        return p;
    }
    // Serials that carry a print timestamp, in ascending order, as in "41,42". string_agg gives
    // NULL over no rows; coalesce turns that into an empty text, which therefore means that
    // nothing was marked.
    QString stampati() {
        return db().scalar<QString>("SELECT coalesce(string_agg(sn::text, ',' ORDER BY sn), '') FROM sn"
                                    " WHERE data_ora_stampa IS NOT NULL");
    }
    // Declared before finestra_ and so destroyed after it: whatever was handed this address dies
    // first, even if TearDown did not run.
    RowSet commessa_;
    std::unique_ptr<TFormKanvatra> finestra_;
};

TEST_F(StampeCommessaTest, StaccatiUnaRigaPerFaseConCodiciEArea) {
    const RowSet s = stampeCommessa::staccati(db(), "C1", QString());
    ASSERT_EQ(s.rowCount(), 2);
    EXPECT_EQ(s.at(0, "fase").asInteger(), 10);
    EXPECT_EQ(s.at(1, "fase").asInteger(), 20);
    const QString bolla = s.at(0, "codice_bolla_lavoro").asString();
    // The four codes are the ticket code behind a two-letter prefix, so a ticket T1 would give
    // ABT1, CBT1, SCT1 and CCT1.
    EXPECT_EQ(s.at(0, "codice_avvio_lavorazione").asString(), "AB" + bolla);
    EXPECT_EQ(s.at(0, "codice_fine_lavorazione").asString(), "CB" + bolla);
    EXPECT_EQ(s.at(0, "codice_scarto").asString(), "SC" + bolla);
    EXPECT_EQ(s.at(0, "codice_chiusura_commessa").asString(), "CC" + bolla);
    // two work records on one ticket still give one row
    registraLavorazione("C1", 10);
    registraLavorazione("C1", 10);
    EXPECT_EQ(stampeCommessa::staccati(db(), "C1", QString()).rowCount(), 2);

    // Only MONT, the activity of phase 10, gets area A1, so the filter must drop phase 20. The
    // doubled quote is SQL for the area A'2.
    db().execScript("INSERT INTO aree (codice_area) VALUES ('A1'), ('A''2');"
                    "UPDATE attivita SET codice_area = 'A1' WHERE codice_attivita = 'MONT';");
    const RowSet area = stampeCommessa::staccati(db(), "C1", "A1");
    ASSERT_EQ(area.rowCount(), 1);
    EXPECT_EQ(area.at(0, "fase").asInteger(), 10);
    // The apostrophe must reach the query as data: the right outcome is no rows, not an SQL error.
    EXPECT_EQ(stampeCommessa::staccati(db(), "C1", "A'2").rowCount(), 0);
}

TEST_F(StampeCommessaTest, VariabiliERifOrdini) {
    // Plan 7 ties both customer orders and C1 together; the order references are reached from the
    // job order through that shared id_ppp.
    db().execScript(
        "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES ('CL', 'Cliente', true);"
        "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto, riferimento_cliente) VALUES"
        "  (1, 'CL', 'R1'), (2, 'CL', 'R2');"
        "INSERT INTO legami_pianificazione (id_ppp, id_ordine_cliente, numero_riga, livello_legame) VALUES"
        "  (7, 1, 1, 0), (7, 2, 1, 0);"
        "INSERT INTO legami_pianificazione (id_ppp, codice_commessa, livello_legame) VALUES (7, 'C1', 0);");
    const auto v = stampeCommessa::variabiliStaccati(stampeCommessa::righeOrdineAssociate(db(), "C1"));
    // A space follows each reference, the last one too, so the trailing blank belongs to the
    // expected value.
    EXPECT_EQ(v.at("RifOrdini"), "R1 R2 ");
    EXPECT_EQ(v.at("ApriLavorazione"), "APRILAV");
    EXPECT_EQ(v.at("ConfermaApertura"), "CONFLAV");
    EXPECT_EQ(v.at("ChiudiLavorazione"), "CHIU");
    EXPECT_EQ(v.at("AnnullaOperazione"), "RESET");

    commessa_ = commesse::leggiCommessa(db(), "C1");
    // Just the job order callback is supplied. The ticket print has to work with the area callback
    // and the others empty.
    MenuStampaCommessa menu(finestra_.get(), finestra_->addToolBar("t"),
                            {.commessa = [this] { return &commessa_; }, .area = {}, .stampaDistinta = {},
                             .idLotto = {}, .idPpp = {}, .esegui = {}});
    menu.AggiornaStato(true);
    EXPECT_TRUE(menu.actStaccati->isEnabled());
    const QString testo = stampaInPdf([&] { menu.StampaStaccati(); });
    EXPECT_TRUE(testo.contains("Piano di Fabbricazione e Controllo")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("Rif. Ordine: R1 R2")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("Montaggio"));
    EXPECT_TRUE(testo.contains("Collaudo"));
    menu.AggiornaStato(false);
    EXPECT_FALSE(menu.actStaccati->isEnabled());
}

TEST_F(StampeCommessaTest, EtichetteDiProduzioneCopieIntereEConfezioni) {
    EXPECT_EQ(stampeCommessa::copieEtichetteProduzione(Decimal("12")), 12);
    // Written as try and catch because the message is checked too: it must quote the refused
    // quantity. ADD_FAILURE covers the case in which nothing is thrown.
    try {
        stampeCommessa::copieEtichetteProduzione(Decimal("12.5"));
        ADD_FAILURE();
    } catch (const EKvaValidation& e) {
        EXPECT_TRUE(e.messaggio().contains("12.5")) << e.messaggio().toStdString();
    }
    db().execScript("INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi,"
                    "  flag_indirizzo_fiscale, indirizzo, citta, provincia) VALUES ('AZ', 1, true, 'Via Roma 1',"
                    "  'Torino', 'TO');"
                    "UPDATE lotti_materiale SET codice_lotto_azienda = 'LA1' WHERE codice_commessa = 'C1';");
    // One row comes back per copy, so a quantity of 3 gives rows 0 to 2, and the last one carries
    // the same lot data as the first.
    const RowSet e = stampeCommessa::etichetteProduzione(db(), "C1", Decimal("3"));
    ASSERT_EQ(e.rowCount(), 3);
    EXPECT_EQ(e.at(2, "codice_lotto_azienda").asString(), "LA1");
    EXPECT_EQ(e.at(0, "citta").asString(), "Torino");

    // The package count rounds up: 10 by 3 is 3.33 and gives 4, 10 by 5 gives 2, and 0.5 by 0.25
    // gives 2. A package quantity of zero or null gives 1 rather than a division by zero.
    struct Caso { const char* totale; QVariant perConfezione; int atteso; };
    for (const Caso& c : {Caso{"10", QVariant::fromValue(Decimal("3")), 4}, {"10", QVariant::fromValue(Decimal(5)), 2},
                          {"10", QVariant::fromValue(Decimal(0)), 1}, {"10", QVariant(), 1},
                          {"0.5", QVariant::fromValue(Decimal("0.25")), 2}})
        EXPECT_EQ(stampeCommessa::numeroConfezioni(Decimal(c.totale), c.perConfezione), c.atteso) << c.totale;
}

TEST_F(StampeCommessaTest, BarCodeEFiltriDelleEtichette) {
    // The serial is padded to six digits, so 42 becomes 000042. A longer one such as 1234567 is
    // kept whole, not cut.
    EXPECT_EQ(stampeCommessa::barCode("PN77", 42), "PN77000042");
    EXPECT_EQ(stampeCommessa::barCode("PN77", 1234567), "PN771234567");
    // Serials 40 to 44 become C10, C9, C8, C7 and C6. The text interval C10 to C7 used below thus
    // takes 40, 43 and 44 and skips C9 and C8.
    db().exec("UPDATE sn SET custom_sn = 'C' || (50 - sn) WHERE codice_commessa = 'S1'");   // C10 .. C6
    RowSet lista = commesse::leggiCommessa(db(), "S1");
    lista = db().query("SELECT sn, custom_sn, false AS checked FROM sn WHERE codice_commessa = 'S1' ORDER BY sn");
    using stampeCommessa::SceltaSN;
    // The filters return row positions; this turns them into serials, so that the expected lists
    // can be read directly.
    auto sn = [&](const QList<int>& righe) { return stampeCommessa::serialiDiRighe(lista, righe); };
    EXPECT_EQ(sn(stampeCommessa::righeFiltrate(lista, {.scelta = SceltaSN::Intervallo, .da = 41, .a = 43})),
              (QList<int>{41, 42, 43}));
    // With Primi the field da is a count, not a serial: 2 means the first two rows.
    EXPECT_EQ(sn(stampeCommessa::righeFiltrate(lista, {.scelta = SceltaSN::Primi, .da = 2})), (QList<int>{40, 41}));
    // custom texts compare as texts: "C10" < "C6" < "C9"
    EXPECT_EQ(sn(stampeCommessa::righeFiltrateCustom(
                  lista, {.scelta = SceltaSN::Intervallo, .daCustom = "C10", .aCustom = "C7"})),
              (QList<int>{40, 43, 44}));
    // For the serial port a choice is reduced to its first and last serial: all five rows give 40
    // and 44, the first three give 40 and 42.
    EXPECT_EQ(stampeCommessa::intervalloPorta(lista, {.scelta = SceltaSN::Tutti}), std::make_pair(40, 44));
    EXPECT_EQ(stampeCommessa::intervalloPorta(lista, {.scelta = SceltaSN::Primi, .da = 3}), std::make_pair(40, 42));
}

TEST_F(StampeCommessaTest, EtichetteSerialiSuReportMarcanoStampati) {
    // With the value true the labels go through the report, so the print ends in a PDF.
    impostaDriver("true");
    TFrameSerialiCommessa* p = pannello("S1");
    p->rbStampaIntervallo->setChecked(true);
    p->edSNDa->setText("42");
    p->edSNA->setText("42");
    const QString testo = stampaInPdf([&] { p->btnStampaSNClick(); });
    EXPECT_TRUE(testo.contains("SNPN77000042")) << testo.toStdString();
    EXPECT_FALSE(testo.contains("SNPN77000043"));
    EXPECT_EQ(stampati(), "42");
    // Rows follow the serials from 40, so row 2 is serial 42 and row 3 is 43. The panel's list has
    // to show the mark as well as the table.
    EXPECT_TRUE(p->Lista().at(2, "check_stampato").asBoolean());
    EXPECT_FALSE(p->Lista().at(3, "check_stampato").asBoolean());
}

TEST_F(StampeCommessaTest, DriverMancanteONonBooleano) {
    TFrameSerialiCommessa* p = pannello("S1");
    try {
        p->btnStampaSNClick();
        ADD_FAILURE();
    } catch (const EKvaValidation& e) {
        EXPECT_TRUE(e.messaggio().contains("\"Driver\"")) << e.messaggio().toStdString();
    }
    // A value that is no boolean is refused like an absent one, and before any serial is marked.
    impostaDriver("forse");
    EXPECT_THROW(p->btnStampaSNClick(), EKvaValidation);
    db().exec("UPDATE sys_config_kanvatra SET value = 'false' WHERE key = 'Driver'");
    // The job order is set again because that is when the panel decides whether custom labels are
    // available; with 'false' they are not.
    p->ImpostaCommessa(&commessa_);
    EXPECT_FALSE(p->btnStampaCustomSN->isEnabled());
    EXPECT_EQ(stampati(), "");
}

// The setting is optional until a label is printed: a job order shown
// without it, or with a value that is no boolean, raises nothing (the
// exception log stays empty) and leaves the custom labels to their click.
TEST_F(StampeCommessaTest, DriverMancanteNonEUnErroreAllaApertura) {
    QTemporaryDir dir;
    const QString log = dir.filePath("Except.log");
    ExceptLog::InitExceptLog(log);
    TFrameSerialiCommessa* p = pannello("S1");
    // The two button states are kept in variables and checked at the end, so no assertion can
    // leave the test while the exception log still points into the temporary folder.
    const bool senza = p->btnStampaCustomSN->isEnabled();
    impostaDriver("forse");
    p->ImpostaCommessa(&commessa_);
    const bool nonBooleano = p->btnStampaCustomSN->isEnabled();
    ExceptLog::InitExceptLog(QString());
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString voci = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(voci.isEmpty()) << voci.toStdString();
    EXPECT_TRUE(senza);
    EXPECT_TRUE(nonBooleano);
}

TEST_F(StampeCommessaTest, PortaSerialeIntervalloEElencoSoloDopoOk) {
    impostaDriver("false");
    // The panel asks the registry for this name, so its click opens the recording dialog, and the
    // test chooses how that dialog ends.
    registroFinestre().registraFinestra("TFormGestioneStampeKanvatra",
                                        [](QWidget* o) { return new DialogoPortaRegistrato(o); });
    TFrameSerialiCommessa* p = pannello("S1");
    DialogoPortaRegistrato::esito = QDialog::Rejected;
    // All serials travel as the interval 40 to 44 with an empty list and the list flag false. The
    // dialog is rejected, so nothing may be marked.
    p->rbStampaTutti->setChecked(true);
    p->btnStampaSNClick();
    EXPECT_EQ(DialogoPortaRegistrato::ricevuto,
              (QVariantList{QString("S1"), 40, 44, QStringList(), false}));
    EXPECT_EQ(stampati(), "");

    DialogoPortaRegistrato::esito = QDialog::Accepted;
    p->rbStampaIntervallo->setChecked(true);
    p->edSNDa->setText("41");
    p->edSNA->setText("42");
    p->btnStampaSNClick();
    EXPECT_EQ(stampati(), "41,42");

    // The rows are ticked in reverse, yet the dialog must get 40 before 44: the list follows row
    // order. In this mode the limits are 0 and 0 and the serials travel as texts.
    p->Lista().setValue(4, "checked", true);
    p->Lista().setValue(0, "checked", true);
    p->rbStampaSelezione->setChecked(true);
    p->btnStampaSNClick();
    EXPECT_EQ(DialogoPortaRegistrato::ricevuto,
              (QVariantList{QString("S1"), 0, 0, QStringList{"40", "44"}, true}));
    // Marks add up over the prints: 41 and 42 from the interval, 40 and 44 from the selection. 43
    // was in neither.
    EXPECT_EQ(stampati(), "40,41,42,44");
    EXPECT_TRUE(p->Lista().at(4, "check_stampato").asBoolean());
}

TEST_F(StampeCommessaTest, DatiCommessaConStaccatiEDistinta) {
    commessa_ = commesse::leggiCommessa(db(), "C1");
    // No activity belongs to area NESSUNA, so the ticket part comes out empty while the material
    // VITE still has to appear.
    MenuStampaCommessa menu(finestra_.get(), finestra_->addToolBar("t"),
                            {.commessa = [this] { return &commessa_; }, .area = [] { return QString("NESSUNA"); },
                             .stampaDistinta = {}, .idLotto = {}, .idPpp = {}, .esegui = {}});
    const QString testo = stampaInPdf([&] { menu.StampaDatiCommessa(); });
    EXPECT_TRUE(testo.contains("Dati Commessa di Produzione")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("VITE"));
    EXPECT_FALSE(testo.contains("Montaggio"));   // no ticket of area NESSUNA
}

TEST_F(StampeCommessaTest, EtichetteDiConfezioneELottoPerServizio) {
    QList<QVariantList> chiamate;
    // The menu reaches the lot label through a service found by name and signature. The lambda
    // replaces it and notes lot, preview flag and copies.
    registroFinestre().registraServizio<stampeCommessa::FirmaEtichettaLottoProduzione>(
        stampeCommessa::ServizioEtichettaLottoProduzione,
        [&chiamate](int lotto, bool anteprima, int copie) { chiamate << QVariantList{lotto, anteprima, copie}; });
    commessa_ = commesse::leggiCommessa(db(), "C1");
    const int lotto = db().scalar<int>("SELECT id_lotto_materiale FROM lotti_materiale WHERE codice_commessa = 'C1'");
    MenuStampaCommessa menu(finestra_.get(), finestra_->addToolBar("t"),
                            {.commessa = [this] { return &commessa_; }, .area = {}, .stampaDistinta = {},
                             .idLotto = [lotto] { return lotto; }, .idPpp = [] { return 7; }, .esegui = {}});
    // Plan 7 has no job orders linked yet, so the menu must say so and leave the service alone.
    menu.StampaEtichetteConfezione();
    EXPECT_EQ(risposte().richieste().last().testo, "Non ci sono articoli che richiedono stampa etichetta");
    EXPECT_TRUE(chiamate.isEmpty());

    db().execScript("INSERT INTO legami_pianificazione (id_ppp, codice_commessa, livello_legame) VALUES (7, 'C1', 0);"
                    "UPDATE articoli SET flag_richiede_stampa_etichette = true, quantita_x_confezione = 3"
                    " WHERE codice_articolo = 'ASS';");
    // The order's quantity of 10 in packages of 3 needs 4 labels; with the package quantity set to
    // 0 the next call falls back to 1.
    menu.StampaEtichetteConfezione();
    db().exec("UPDATE articoli SET quantita_x_confezione = 0 WHERE codice_articolo = 'ASS'");
    menu.StampaEtichetteConfezione();
    menu.StampaEtichettaLotto();
    EXPECT_EQ(chiamate, (QList<QVariantList>{{lotto, true, 4}, {lotto, true, 1}, {lotto, true, 1}}));
    // The registered lambda refers to the local list, so it has to go before the list does.
    registroFinestre().rimuovi(stampeCommessa::ServizioEtichettaLottoProduzione);
}

// The window shows the serial panel only for serialised articles and enables "Staccati" once launched.
TEST_F(StampeCommessaTest, FinestraPannelloSerialiEMenuStampa) {
    TFormCommesse f;
    // The page is found by its caption, and an absent caption counts as hidden. The first check,
    // which expects it visible, keeps the later hidden one from passing just because the caption
    // changed.
    auto visibile = [&f] {
        for (int i = 0; i < f.pcCommessa->count(); ++i)
            if (f.pcCommessa->tabText(i) == "Gestione Serial Numbers") return f.pcCommessa->isTabVisible(i);
        return false;
    };
    f.ApriPerModifica({QString("S1")});
    EXPECT_TRUE(visibile());
    EXPECT_FALSE(f.menuStampa->actStaccati->isEnabled());
    f.pcCommessa->setCurrentWidget(f.frameSerialiCommessa);
    // The five rows are serials 40 to 44 of S1, expected once the page is the current one.
    EXPECT_EQ(f.frameSerialiCommessa->Lista().rowCount(), 5);
    f.ApriPerModifica({QString("C1")});
    EXPECT_FALSE(visibile());
    EXPECT_TRUE(f.menuStampa->actStaccati->isEnabled());
}

}  // namespace

#include "StampeCommessaTest.moc"
