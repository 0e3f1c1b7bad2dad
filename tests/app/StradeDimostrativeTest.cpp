// Every road of the README walked on the demonstration data alone, through
// the windows and rules a user drives: nothing is written here by SQL.
#include "app/DbDimostrativo.h"
#include "app/RegistrazioniProgramma.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TendinaLookup.h"
#include "db/Migrazioni.h"
#include "invoicing/TFormFattureVendita.h"
#include "maintenance/definizioni/Manutenzioni.h"
#include "maintenance/pianificazione/PianificazioneManutenzioni.h"
#include "production/commesse/TFormCommesse.h"
#include "production/commesse/TFrameRigheOrdineAssociate.h"
#include "purchasing/ddt_ingresso/TFormIngressoDDT.h"
#include "purchasing/ordini/TFormOrdiniFornitore.h"
#include "purchasing/receipt/TFrameNonConformitaDDT.h"
#include "sales/evasione/TFormEvasioniOrdiniCliente.h"
#include "shipping/ddt/TFormDDTUscita.h"
#include "shopfloor/TFormAvanzamentoProduzioneManuale.h"
#include "shopfloor/incorso/TformAvvioLavorazioniInCorso.h"
#include "shopfloor/incorso/riepilogoLavorazioni.h"
#include "stock/giacenze.h"
#include "FinestreDimostrative.h"
#include "support/DbTest.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace Dlg = KvaMessageDialog;
namespace pm = pianificazioneManutenzioni;

namespace {

// The demonstration database, the windows registered, and the program's
// report templates installed beside the program, as the installed program
// finds them.
class StradeDimostrative : public FinestreDimostrative {
protected:
    static PayloadRegistro payload(const QString& registro, const QString& chiave, const QVariantMap& valori) {
        PayloadRegistro p;
        p.registro = registro;
        p.campiChiave = {chiave};
        p.righe << RigaRegistro{{valori.value(chiave)}, valori};
        return p;
    }
    // The item of the combo whose data is `dato`, chosen as the user does.
    static void scegli(QComboBox* combo, const QVariant& dato) {
        const int i = combo->findData(dato);
        ASSERT_GE(i, 0) << combo->objectName().toStdString() << " " << dato.toString().toStdString();
        combo->setCurrentIndex(i);
        emit combo->activated(i);
    }
    void installaModello(const QString& nome) {
        const QString cartella = cartellaProgramma() + "/../reports/";
        ASSERT_TRUE(QDir().mkpath(cartella));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/" + nome + ".fr3",
                                cartella + nome + ".fr3"));
    }
    Decimal giacenza(const QString& articolo, const QVariant& revisione = {}) {
        const RowSet g = giacenze::calcolatore(db(), articolo, revisione);
        Decimal totale;
        for (int r = 0; r < g.rowCount(); ++r) totale += g.at(r, "giacenza").asDecimal();
        return totale;
    }
    int idOperatore(const QString& codice) {
        return db().scalar<int>("SELECT id_operatore FROM operatori WHERE codice_operatore = :c", {{"c", codice}});
    }

    // "Ordini Fornitore": a new order of FO0002 for 100 balls, saved and
    // confirmed with "Conferma Ordine"; its number.
    int ordineFornitoreConfermato() {
        auto* f = apri<TFormOrdiniFornitore>("TFormOrdiniFornitore");
        if (!f) return 0;
        f->actNuovo->trigger();
        f->ImpostaFornitore("FO0002");
        f->Dati().testata.setValue(0, "data_consegna_prevista", QDate::currentDate().addDays(15));
        EXPECT_TRUE(f->rilascioArticoli(payload(f->FrameRegistroSpallaArticoli->objectName(), "codice_articolo",
                                                {{"codice_articolo", "SFERA-DN20"}})))
            << messaggi().toStdString();
        if (f->Dati().righe.isEmpty()) return 0;
        f->quantitaDigitata(0, 100);
        EXPECT_EQ(f->Dati().righe.at(0, "prezzo_unitario").asDecimal(), Decimal("1.20"));
        f->actSalva->trigger();
        EXPECT_TRUE(f->btnConfermaOrdine->isVisible());
        f->btnConfermaOrdine->trigger();
        const int id = f->Dati().id().toInt();
        EXPECT_EQ(db().scalar<int>("SELECT stato_riga FROM ordini_fornitori_righe WHERE id_ordine_fornitore = :o",
                                   {{"o", id}}),
                  0)
            << messaggi().toStdString();
        return id;
    }

    // "Carico DdT": a new note of FO0002 under causal "001", the confirmed
    // order dragged onto its rows, saved.
    TFormIngressoDDT* notaDallOrdine(int idOrdine) {
        auto* f = apri<TFormIngressoDDT>("TFormIngressoDDT");
        if (!f) return nullptr;
        f->actNuovo->trigger();
        scegli(f->editCausale, "001");
        f->editCodiceSoggetto->setFocus();
        QTest::keyClicks(f->editCodiceSoggetto, "FO0002");
        QTest::keyClick(f->editCodiceSoggetto, Qt::Key_Tab);
        f->editCodiceBolla->setFocus();
        QTest::keyClicks(f->editCodiceBolla, "4471");
        QTest::keyClick(f->editCodiceBolla, Qt::Key_Tab);
        scegli(f->editResponsabile, idOperatore("001"));
        EXPECT_EQ(f->Testata().at(0, "codice_soggetto").asString(), "FO0002");
        EXPECT_EQ(f->Testata().at(0, "codice_causale").asString(), "001");
        EXPECT_EQ(f->Testata().at(0, "codice_bolla").asString(), "4471");
        EXPECT_FALSE(f->Testata().value(0, "data_bolla").isNull());
        const RowSet& ordini = f->OrdiniFornitore();
        int o = 0;
        while (o < ordini.rowCount() && ordini.at(o, "id_ordine_fornitore").asInteger() != idOrdine) ++o;
        EXPECT_LT(o, ordini.rowCount()) << "ordine " << idOrdine << " non proposto";
        if (o == ordini.rowCount()) return nullptr;
        f->gridOrdini->impostaRigaCorrente(o);
        EXPECT_TRUE(f->rilascioRighe(payload("gridOrdini", "id_ordine_fornitore", {{"id_ordine_fornitore", idOrdine}}),
                                     -1));
        EXPECT_EQ(f->Righe().rowCount(), 1);
        f->actSalva->trigger();
        EXPECT_EQ(f->Stato(), fgIniziale) << messaggi().toStdString();
        return f;
    }
};

}  // namespace

// The customer order's valves: a job order for VS-DN20 linked to the order's
// row, saved and launched, work recorded on its first ticket (the bench
// listed by the shop-floor monitor of the workshop), the order fulfilled
// into a delivery note, the note invoiced and the invoice printed to a PDF.
TEST_F(StradeDimostrative, OrdineCommessaAvanzamentoEvasioneDDTFattura) {
    const int ordine =
        db().scalar<int>("SELECT id_ordine_cliente FROM ordini_clienti WHERE codice_soggetto = 'CL0001'");

    // "Commesse": the article typed, total and dates, saved, "Crea Staccati".
    auto* c = apri<TFormCommesse>("TFormCommesse");
    ASSERT_TRUE(c);
    c->actNuovo->trigger();
    c->edCodiceArticolo->setFocus();
    QTest::keyClicks(c->edCodiceArticolo, "VS-DN20");
    QTest::keyClick(c->edCodiceArticolo, Qt::Key_Tab);
    ASSERT_EQ(c->Commessa().at(0, "codice_articolo").asString(), "VS-DN20") << messaggi().toStdString();
    // The order's row of valves, from "Registro Ordini Cliente", linked.
    TFrameRigheOrdineAssociate* legami = c->frameRigheOrdineAssociate;
    ASSERT_TRUE(legami->RigheOrdiniAperti().locate("id_ordine_cliente", ordine));
    legami->gridOrdiniAperti->impostaRigaCorrente(legami->RigheOrdiniAperti().cursore());
    ASSERT_TRUE(legami->gridRigheAssociate->rilascia(legami->gridOrdiniAperti->payloadSelezione()))
        << messaggi().toStdString();
    c->Commessa().setValue(0, "quantita_totale", QVariant::fromValue(Decimal(10)));
    c->Commessa().setValue(0, "data_avvio_previsto", QDateTime(QDate::currentDate(), QTime()));
    c->Commessa().setValue(0, "data_chiusura_prevista", QDateTime(QDate::currentDate().addDays(10), QTime()));
    c->actSalva->trigger();
    ASSERT_FALSE(c->DatiModificati()) << messaggi().toStdString();
    const QString commessa = c->CodiceCommessa();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM legami_pianificazione WHERE codice_commessa = :c"
                               " AND id_ordine_cliente = :o",
                               {{"c", commessa}, {"o", ordine}}),
              1);
    risposte().push(Dlg::Si);
    c->btnCreaStaccati->trigger();
    ASSERT_EQ(c->btnCreaStaccati->text(), "Annulla Staccati") << messaggi().toStdString();
    const QString bolla = db().scalar<QString>(
        "SELECT codice_bolla_lavoro FROM bolle_di_lavoro WHERE codice_commessa = :c AND fase = 10", {{"c", commessa}});
    ASSERT_FALSE(bolla.isEmpty());

    // "Avanzamento Produzione Manuale": 10 pieces in an hour on the bench.
    {
        auto a = std::make_unique<TFormAvanzamentoProduzioneManuale>();
        a->setAttribute(Qt::WA_DeleteOnClose, false);
        a->show();
        a->ApriPerInserimentoDaBolla({bolla, "999999999", 1, 0, false});
        EXPECT_EQ(a->cbRisorsa->currentText(), "BANCO01");
        const QDateTime inizio(QDate::currentDate(), QTime(8, 0));
        a->editDataOraAvvio->setDateTime(inizio);
        a->editDataOraFine->setDateTime(inizio.addSecs(3600));
        ASSERT_TRUE(a->gridOperatori->rilascia(
            PayloadRegistro{"FrameRegistroOperatori", {"id_operatore"},
                            {RigaRegistro{{idOperatore("001")},
                                          {{"id_operatore", idOperatore("001")}, {"cognome_operatore", "Rossi"},
                                           {"nome_operatore", "Marco"}, {"codice_operatore", "001"},
                                           {"id_carta_chip", QVariant()}}}}}));
        a->editQtaBuoni->clear();
        QTest::keyClicks(a->editQtaBuoni, "10");
        risposte().push(Dlg::Si);
        a->actCalcolaMateriePrime->trigger();
        a->actCreaMovimenti->trigger();
        EXPECT_FALSE(a->isVisible()) << messaggi().toStdString();
    }
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_prodotta_bolla FROM bolle_di_lavoro WHERE codice_bolla_lavoro = :b",
                                   {{"b", bolla}}),
              Decimal(10));
    // "Riepilogo Lavorazioni In Corso" of the workshop lists the bench.
    RowSet monitor =
        riepilogoLavorazioni::leggiLavorazioni(db(), "OFF", riepilogoLavorazioni::condizioneTerminata(false));
    EXPECT_TRUE(monitor.locate("codice_risorsa_tecnologica", "BANCO01"));

    // "Avvio Lavorazioni In Corso" of the workshop: Rossi starts the next
    // piece on the bench from the workshop's terminal with a cause of its
    // area; the monitor lists the work in progress.
    {
        TformAvvioLavorazioniInCorso avvio(nullptr, "OFF");
        avvio.AggiungiOperatore(idOperatore("001"));
        avvio.ImpostaBolla(bolla);
        ASSERT_GT(avvio.cbTerminale->count(), 0);
        ASSERT_GT(avvio.cbCausale->count(), 0) << "nessuna causale per l'area OFF";
        avvio.cbCausale->setCurrentIndex(avvio.cbCausale->findText("Produzione"));
        avvio.cbRisorsa->setCurrentIndex(avvio.cbRisorsa->findData("BANCO01"));
        ASSERT_TRUE(avvio.Avvia()) << messaggi().toStdString();
    }
    RowSet inCorso =
        riepilogoLavorazioni::leggiLavorazioni(db(), "OFF", riepilogoLavorazioni::condizioneTerminata(false));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM lavorazioni_in_corso WHERE codice_bolla_lavoro = :b",
                               {{"b", bolla}}),
              1);
    EXPECT_TRUE(inCorso.locate("codice_risorsa_tecnologica", "BANCO01"));

    // "Evasione Ordini Clienti": the order's rows into the work list, "Evadi
    // Ordini", the note filled in "Emissione DDT" and confirmed.
    risposte().azzera();
    auto* e = apri<TFormEvasioniOrdiniCliente>("TFormEvasioniOrdiniCliente");
    ASSERT_TRUE(e);
    e->actNuovo->trigger();
    e->btnMovimenti->click();
    const RowSet& piatto = e->Elenco(evasione::TipoElenco::Piatto);
    std::vector<int> righe;
    for (int r = 0; r < piatto.rowCount(); ++r)
        if (piatto.at(r, "id_ordine_cliente").asInteger() == ordine) righe.push_back(r);
    ASSERT_EQ(righe.size(), 2u);
    ASSERT_TRUE(e->RilascioEvasione(mimeRegistro::daRowSet(e->Griglia(evasione::TipoElenco::Piatto)->objectName(),
                                                           piatto, {"id_ordine_cliente", "numero_riga"}, righe)))
        << messaggi().toStdString();
    e->btnEvadiOrdini->trigger();
    const QList<QWidget*> ddtAperti = registroFinestre().aperte("TFormDDTUscita");
    ASSERT_EQ(ddtAperti.size(), 1) << messaggi().toStdString();
    auto* d = qobject_cast<TFormDDTUscita*>(ddtAperti.first());
    ASSERT_TRUE(d);
    d->actSalva->trigger();
    const int ddt = d->Testata().at(0, "id_ddt_uscita").asInteger();
    ASSERT_EQ(db().scalar<int>("SELECT count(*) FROM ddt_uscita WHERE id_ddt_uscita = :d", {{"d", ddt}}), 1)
        << messaggi().toStdString();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe WHERE id_ordine_cliente = :o"
                               " AND stato_riga = 0",
                               {{"o", ordine}}),
              0);
    EXPECT_EQ(giacenza("VS-DN20", 0), Decimal(15));

    // "Fatture Vendita": the note's entry dragged onto a new invoice, saved
    // and printed.
    installaModello("fatture_vendita");
    risposte().azzera();
    auto* fv = apri<TFormFattureVendita>("TFormFattureVendita");
    ASSERT_TRUE(fv);
    fv->actNuovo->trigger();
    fv->ApriPannelliDaFatturare();
    KvaGriglia* clienti = fv->gridClientiDaFatturare;
    const RowSet* elencoClienti = clienti->rowSet();
    int cliente = 0;
    while (cliente < elencoClienti->rowCount() && elencoClienti->at(cliente, "codice_soggetto").asString() != "CL0001")
        ++cliente;
    ASSERT_LT(cliente, elencoClienti->rowCount());
    clienti->impostaRigaCorrente(cliente);
    const RowSet* voci = clienti->dettaglio()->rowSet();
    int voce = 0;
    while (voce < voci->rowCount() && voci->value(voce, "id_ddt_uscita").toInt() != ddt) ++voce;
    ASSERT_LT(voce, voci->rowCount());
    clienti->dettaglio()->impostaRigaCorrente(voce);
    ASSERT_TRUE(fv->gridRighe->rilascia(clienti->dettaglio()->payloadSelezione(), -1)) << messaggi().toStdString();
    if (fv->TimerAggiornaCliente->isActive()) fv->TimerAggiornaClienteTimer();
    fv->actSalva->trigger();
    ASSERT_FALSE(fv->DatiModificati()) << messaggi().toStdString();
    EXPECT_EQ(db().scalar<Decimal>("SELECT totale FROM fatture_vendita WHERE id_fattura_vendita = :f",
                                   {{"f", fv->Dati().id()}}),
              fv->TotaleFattura());
    const QString pdf = cartellaTemporanea() + "/fattura.pdf";
    risposte().push(pdf);
    fv->actStampa->trigger();
    ASSERT_TRUE(QFile::exists(pdf)) << messaggi().toStdString();
    QProcess info;
    info.start("pdfinfo", {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+[1-9]")));
    // Ten valves and twenty gaskets at the customer's discount, the bank
    // receipt's collection charge, VAT 22 %.
    const QString testo = testoPdf(pdf);
    for (const char* atteso : {"Termoidraulica Valfiorita", "199,50", "202,00", "44,44", "246,44"})
        EXPECT_TRUE(testo.contains(atteso)) << atteso << "\n" << testo.toStdString();

}

// A confirmed purchase order received on a note made from it: "Ingressa e
// Chiudi DdT" raises the stock by the quantity and fulfils the order line.
TEST_F(StradeDimostrative, OrdineFornitoreConfermatoIngressatoDallaNota) {
    const Decimal prima = giacenza("SFERA-DN20");
    const int ordine = ordineFornitoreConfermato();
    ASSERT_GT(ordine, 0);
    TFormIngressoDDT* f = notaDallOrdine(ordine);
    ASSERT_TRUE(f);
    risposte().push(Dlg::Si);
    f->actIngressaEChiudi->trigger();
    ASSERT_TRUE(f->BollaChiusa()) << messaggi().toStdString();
    EXPECT_EQ(giacenza("SFERA-DN20"), prima + Decimal(100));
    EXPECT_EQ(db().scalar<int>("SELECT stato_riga FROM ordini_fornitori_righe WHERE id_ordine_fornitore = :o",
                               {{"o", ordine}}),
              1);
}

// The note's panel "Non Conformità" (non-conformity management on): the
// received row dropped on it, given a code of the demo's list, saved with
// the note into a new report.
TEST_F(StradeDimostrative, NonConformitaDalRicevimento) {
    EXPECT_TRUE(md().GestioneNC);
    TFormIngressoDDT* f = notaDallOrdine(ordineFornitoreConfermato());
    ASSERT_TRUE(f);
    auto* nc = dynamic_cast<TFrameNonConformitaDDT*>(f->NonConformita());
    ASSERT_TRUE(nc);
    f->gridRighe->impostaRigaCorrente(0);
    ASSERT_TRUE(nc->gridNC->rilascia(f->gridRighe->payloadSelezione()));
    ASSERT_EQ(nc->Lista().rowCount(), 1);
    ASSERT_TRUE(tendinaLookup::scegli(nc->gridNC, 0, "codice_nc", "MAT02")) << messaggi().toStdString();
    risposte().azzera();
    f->actSalva->trigger();
    EXPECT_EQ(f->Stato(), fgIniziale) << messaggi().toStdString();
    const RowSet scritta = db().query("SELECT n.codice_nc, n.codice_articolo, n.quantita, r.responsabile_rilevazione"
                                      " FROM non_conformita_rilevate n JOIN rapporti_nc r USING (id_rnc)");
    ASSERT_EQ(scritta.rowCount(), 1);
    EXPECT_EQ(scritta.at(0, "codice_nc").asString(), "MAT02");
    EXPECT_EQ(scritta.at(0, "codice_articolo").asString(), "SFERA-DN20");
    EXPECT_EQ(scritta.at(0, "quantita").asDecimal(), Decimal(100));
    EXPECT_EQ(scritta.at(0, "responsabile_rilevazione").asInteger(), idOperatore("001"));
}

// The planning of next month for every machine: the daily maintenance gets
// one job order a day, the monthly one a single one; launched, a job order
// has a ticket per phase of its task list.
TEST_F(StradeDimostrative, ManutenzioniGenerateNelMeseELanciate) {
    const RowSet definite = pm::manutenzioni(db(), "TT", {}, true);
    ASSERT_EQ(definite.rowCount(), 2);
    const QDate inizio = QDate::currentDate().addMonths(1);
    const QDate primo(inizio.year(), inizio.month(), 1), ultimo = primo.addMonths(1).addDays(-1);
    QList<int> distinte;
    for (int r = 0; r < definite.rowCount(); ++r) {
        // Each definition passes the checks of the definitions window's save.
        const QString codice = definite.at(r, "codice_articolo").asString();
        const RowSet risorse = manutenzioni::leggiRisorse(db(), codice);
        EXPECT_EQ(manutenzioni::controllaDefinizione(db(), manutenzioni::leggiArticolo(db(), codice),
                                                     manutenzioni::periodicitaDa(risorse), risorse),
                  "")
            << codice.toStdString();
        distinte << definite.at(r, "id_distinta").asInteger();
    }
    const QStringList errori = pm::generaCommesse(db(), distinte, primo, ultimo, QDateTime::currentDateTime());
    EXPECT_TRUE(errori.isEmpty()) << errori.join(" | ").toStdString();
    const RowSet generate = pm::commesse(db(), distinte, primo, ultimo);
    EXPECT_EQ(generate.rowCount(), primo.daysInMonth() + 1);

    const QString prima = generate.at(0, "codice_commessa").asString();
    EXPECT_EQ(pm::LanciaCommesseSelezionate(db(), {pm::CommessaLetta(prima, generate.value(0, "versione"))}),
              QStringList{prima});
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM bolle_di_lavoro WHERE codice_commessa = :c", {{"c", prima}}), 2);
}
