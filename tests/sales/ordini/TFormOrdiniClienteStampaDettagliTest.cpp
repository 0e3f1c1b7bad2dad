#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/Portachiavi.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/PulsanteCella.h"
#include "sales/ordini/TFormOrdiniCliente.h"
#include "support/DbTest.h"
#include "support/PortachiaviMemoria.h"
#include "support/PozzoSmtp.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Order 7 of C1 (contact "Bianchi") written by "mrossi", carrier V1, in the
// standard view as the window opens it: line 1 A1 x 2 at 10 (to fulfil),
// line 2 A2 x 1 at 5 (fulfilled by delivery note 40), both shipped templates stored.
class FinestraStampaDettagliTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, email)"
            "  VALUES ('C1', 'Alfa Srl', true, 'ordini@alfa.it');"
            "INSERT INTO clienti_fornitori_contatti (codice_soggetto, contatto, email)"
            "  VALUES ('C1', 'Bianchi', 'mailto:bianchi@alfa.it');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo)"
            "  VALUES ('A1', 'Vite', 'MP'), ('A2', 'Dado', 'MP');"
            "INSERT INTO vettori (codice_vettore, nome_vettore) VALUES ('V1', 'Veloce Spa');"
            "INSERT INTO utenti_software (nome_utente, nome_completo, e_mail)"
            "  VALUES ('mrossi', 'Mario Rossi', 'mario@noi.it');"
            "INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, data_bolla) VALUES (40, '202600040', '2030-06-05');"
            "INSERT INTO ordini_clienti (id_ordine_cliente, data_ordine, data_consegna_prevista, codice_soggetto,"
            "  referente, relatore_ordine, codice_vettore)"
            "  VALUES (7, '2030-06-01', '2030-06-10', 'C1', 'Bianchi', 'mrossi', 'V1');"
            "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
            "  descrizione_riga, quantita, prezzo_unitario, stato_riga, data_consegna_prevista, id_ddt_uscita,"
            "  riga_ddt_uscita) VALUES (7, 1, 1, 'A1', 'Vite', 2, 10, 0, '2030-06-10', NULL, NULL),"
            "  (7, 2, 2, 'A2', 'Dado', 1, 5, 1, '2030-06-10', 40, 1);");
        for (const char* nome : {"ordini_a_cliente", "ordini_a_cliente_produzione"}) {
            QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR "/../../reports/") + nome + ".fr3");
            ASSERT_TRUE(modello.open(QIODevice::ReadOnly)) << nome;
            db().exec("INSERT INTO report_standard (report_name, report_body) VALUES (:nome, :corpo)",
                      {{"nome", QString::fromLatin1(nome)}, {"corpo", modello.readAll()}});
        }
        risposte().azzera();
    }
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    void apri(TFormOrdiniCliente& f, int id = 7) {
        f.ApriPerModifica({id});
        ASSERT_FALSE(f.Dati().testata.isEmpty());
    }
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    // The text of what the preview of `azione` showed (exported through the scripted answer).
    QString anteprima(QAction* azione) {
        const QString pdf = cartella.filePath("anteprima.pdf");
        QFile::remove(pdf);
        risposte().push(pdf);
        azione->trigger();
        EXPECT_TRUE(QFile::exists(pdf)) << ultimoMessaggio().toStdString();
        return testoPdf(pdf);
    }
    QTemporaryDir cartella;
};

// "Conferma x e-mail": "Ordine_n7.pdf" with the lines to fulfil (the window
// shows the standard view, whose lines carry no state), to the order's
// contact with the configured copy, from the order's writer.
TEST_F(FinestraStampaDettagliTest, ConfermaPerEmailConCopiaConfigurata) {
    QMap<QString, QString> segreti;
    impostaPortachiavi(std::make_unique<PortachiaviMemoria>(segreti));
    const auto ripristina = qScopeGuard([] { impostaPortachiavi(nullptr); });
    md().EmailMethod = 1;
    PozzoSmtp pozzo;
    configuraSmtp(db(), pozzo);
    db().execScript(
        "INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value) VALUES"
        "  ('ORDINI CLIENTI', 'EMAIL', 'OGGETTO', 'Conferma ordine n. <id_ordine_cliente>'),"
        "  ('ORDINI CLIENTI', 'EMAIL', 'TESTO', 'In allegato la conferma.'),"
        "  ('ORDINI CLIENTI', 'EMAIL', 'CC', 'archivio@noi.it');");
    TFormOrdiniCliente f;
    apri(f);
    f.btnInviaEMail->trigger();
    ASSERT_EQ(pozzo.sessioni().size(), 1) << ultimoMessaggio().toStdString();
    const PozzoSmtp::Sessione s = pozzo.sessioni().first();
    EXPECT_EQ(s.mailFrom, "mario@noi.it");
    EXPECT_EQ(s.rcptTo, QList<QByteArray>({"bianchi@alfa.it", "archivio@noi.it"}));
    const ParteMime m = leggiParteMime(s.dati);
    EXPECT_EQ(decodificaParole(m.intestazioni.value("subject")), "Conferma ordine n. 7");
    EXPECT_EQ(m.intestazioni.value("cc"), "archivio@noi.it");
    const QList<ParteMime> parti = partiMultipart(m);
    ASSERT_EQ(parti.size(), 2);
    EXPECT_EQ(corpoDecodificato(parti[0]), "In allegato la conferma.");
    EXPECT_EQ(nomeFileAllegato(parti[1]), "Ordine_n7.pdf");
    QFile pdf(cartella.filePath("allegato.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write(corpoDecodificato(parti[1]));
    pdf.close();
    const QString testo = testoPdf(pdf.fileName());
    EXPECT_TRUE(testo.contains("Vite")) << testo.toStdString();
    EXPECT_FALSE(testo.contains("Dado")) << testo.toStdString();
    EXPECT_FALSE(testo.contains("Trasmissione via Fax"));

    // A refused sending is told, with the mail's own message.
    db().exec("UPDATE utenti_software SET e_mail = NULL");
    f.btnInviaEMail->trigger();
    EXPECT_TRUE(ultimoMessaggio().startsWith("Errore Email non Inviata:")) << ultimoMessaggio().toStdString();
    EXPECT_EQ(pozzo.sessioni().size(), 1);
}

// The three prints fed as the window holds the order: the confirmation with
// every line, the total and the carrier; the fax copy adds its cover page;
// the production list only the lines to fulfil.
TEST_F(FinestraStampaDettagliTest, StampeDellOrdine) {
    TFormOrdiniCliente f;
    apri(f);
    const QString conferma = anteprima(f.actStampa);
    for (const char* atteso : {"Conferma d'Ordine", "Alfa Srl", "Vite", "Dado", "25,00", "Corriere: Veloce Spa",
                               "Segreteria Commerciale: Mario Rossi"})
        EXPECT_TRUE(conferma.contains(QString::fromUtf8(atteso))) << atteso << "\n" << conferma.toStdString();
    EXPECT_FALSE(conferma.contains("Trasmissione via Fax"));

    const QString fax = anteprima(f.actStampaFax);
    EXPECT_TRUE(fax.contains("Trasmissione via Fax")) << fax.toStdString();
    EXPECT_TRUE(fax.contains("Vite"));

    const QString produzione = anteprima(f.btnStampaProduzioneNonEvasi);
    EXPECT_TRUE(produzione.contains("Righe da Evadere")) << produzione.toStdString();
    EXPECT_TRUE(produzione.contains("Vite"));
    EXPECT_FALSE(produzione.contains("Dado"));
}

// "Calcola Giacenze": an article moved only in a free-zone warehouse has
// stock 0; the list is emptied when another order is loaded.
TEST_F(FinestraStampaDettagliTest, CalcolaGiacenzeZonaFrancaAZero) {
    db().execScript(
        "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_zona_franca) VALUES ('ZF', 'Zona', true),"
        "  ('M1', 'Principale', false);"
        "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento)"
        "  VALUES ('A1', 'ZF', 50), ('A2', 'M1', 4);"
        "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto) VALUES (8, 'C1');");
    TFormOrdiniCliente f;
    apri(f);
    f.btnGiacenza->click();
    const RowSet& g = f.Giacenze();
    ASSERT_EQ(g.rowCount(), 2);
    EXPECT_EQ(g.at(0, "codice_articolo").asString(), "A1");
    EXPECT_EQ(g.at(0, "giacenza").asDecimal(), Decimal(0));
    EXPECT_EQ(g.at(1, "giacenza").asDecimal(), Decimal(4));
    apri(f, 8);
    EXPECT_EQ(f.Giacenze().rowCount(), 0);
}

// "Materiali Vincolati": shown for an order bound to its stock, with the
// movements bound to it, or their sums; a new order shows nothing.
TEST_F(FinestraStampaDettagliTest, MaterialiVincolatiDellOrdine) {
    db().execScript(
        "UPDATE ordini_clienti SET flag_vincolo_di_magazzino = true;"
        "INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('M1', 'Principale');"
        "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
        "  codice_vincolo_di_magazzino) VALUES ('A1', 'M1', 5, '7'), ('A1', 'M1', -2, '7'), ('A2', 'M1', 1, '8');");
    TFormOrdiniCliente f;
    const int pagina = f.pcOrdine->indexOf(f.tsMaterialiVincolati);
    EXPECT_FALSE(f.pcOrdine->isTabVisible(pagina));
    apri(f);
    EXPECT_TRUE(f.pcOrdine->isTabVisible(pagina));
    EXPECT_EQ(f.MaterialiVincolati().rowCount(), 2);
    f.RadioButtonGiacenze->click();
    ASSERT_EQ(f.MaterialiVincolati().rowCount(), 1);
    EXPECT_EQ(f.MaterialiVincolati().at(0, "giacenza").asDecimal(), Decimal(3));
    f.actNuovo->trigger();
    EXPECT_EQ(f.MaterialiVincolati().rowCount(), 0);
    EXPECT_FALSE(f.pcOrdine->isTabVisible(pagina));
}

// Focus changes only mark the documents to reload; the 500 ms timer reloads
// them once for the focused line. The processing list loads on request, and
// a picking row opens the picking-list window on it through the registry.
TEST_F(FinestraStampaDettagliTest, PannelloDatiEvasione) {
    struct Picking : TFormGestione {
        using TFormGestione::TFormGestione;
        void ApriPerModifica(const ParametriGestione& p) override { aperta = p.value(0); }
        QVariant aperta;
    };
    QPointer<Picking> picking;
    registroFinestre().registraFinestra("TFormGestionePickingList", [&picking](QWidget* owner) {
        picking = new Picking(owner);
        return picking.data();
    });
    db().execScript(
        "INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('M1', 'Principale');"
        "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento)"
        "  VALUES ('A1', 'M1', 40);"
        "INSERT INTO picking_list (id_picking_list) VALUES (12);"
        "INSERT INTO picking_list_righe (id_picking_list, id_ordine_cliente, rif_riga, codice_articolo,"
        "  quantita_da_prelevare) VALUES (12, 7, 1, 'A1', 2);");
    TFormOrdiniCliente f;
    EXPECT_EQ(f.timerDatiRiga->interval(), 500);
    EXPECT_TRUE(f.timerDatiRiga->isActive());
    apri(f);
    f.vistaDettagli();
    f.timerDatiRigaTimer();
    f.gridRighe->impostaRigaCorrente(1);
    f.gridRighe->impostaRigaCorrente(0);
    f.gridRighe->impostaRigaCorrente(1);
    EXPECT_EQ(f.DocumentiEvasione().rowCount(), 0);   // nothing until the timer
    f.timerDatiRigaTimer();
    ASSERT_EQ(f.DocumentiEvasione().rowCount(), 1);
    EXPECT_EQ(f.DocumentiEvasione().at(0, "codice_bolla").asString(), "202600040");
    EXPECT_EQ(f.DatiLavorazione().rowCount(), 0);

    f.gridRighe->impostaRigaCorrente(0);
    f.timerDatiRigaTimer();
    EXPECT_EQ(f.DocumentiEvasione().rowCount(), 0);   // line 1 has no document of its own
    ASSERT_EQ(f.DocumentiPrelievo().rowCount(), 1);
    f.btnVisualizzaDati->click();
    const RowSet& l = f.DatiLavorazione();
    ASSERT_GE(l.rowCount(), 1);
    EXPECT_EQ(l.at(0, "tipo").asString(), "SM");
    EXPECT_EQ(l.at(0, "descrizione").asString(), "Disponibilità Magazzino");

    f.apriPicking(0);
    ASSERT_TRUE(picking);
    EXPECT_EQ(Campo(picking->aperta).asInteger(), 12);
    delete picking.data();
}

// A double click on the delivery note of a document row opens the
// delivery-note window on it, once: a second while it is open is refused.
TEST_F(FinestraStampaDettagliTest, DdtDelDocumentoApertoUnaVolta) {
    struct Ddt : TFormGestione {
        using TFormGestione::TFormGestione;
        void ApriPerModifica(const ParametriGestione& p) override { aperta = p.value(0); }
        QVariant aperta;
    };
    QList<QPointer<Ddt>> ddt;
    registroFinestre().registraFinestra("TFormDDTUscita", [&ddt](QWidget* owner) {
        ddt << new Ddt(owner);
        return ddt.last().data();
    });
    registroFinestre().impostaIstanzaUnica("TFormDDTUscita");
    TFormOrdiniCliente f;
    apri(f);
    f.vistaDettagli();
    f.gridRighe->impostaRigaCorrente(1);
    f.timerDatiRigaTimer();
    ASSERT_EQ(f.DocumentiEvasione().rowCount(), 1);
    f.apriDocumentoEvasione(0, "codice_bolla");
    ASSERT_EQ(ddt.size(), 1);
    EXPECT_EQ(Campo(ddt.first()->aperta).asInteger(), 40);
    f.apriDocumentoEvasione(0, "id_ddt_uscita");
    EXPECT_EQ(ddt.size(), 1);
    EXPECT_EQ(ultimoMessaggio(), "Attenzione!\rForm già aperta");
    for (const QPointer<Ddt>& w : ddt) delete w.data();
}

// The buttons of "N° DDT" and "N° Fattura" locate the document's window on
// it (index 1) and show it; a click on the number beside the button opens nothing.
TEST_F(FinestraStampaDettagliTest, PulsantiDiDdtEFatturaPosizionanoLaFinestra) {
    struct Documento : TFormGestione {
        using TFormGestione::TFormGestione;
        void PosizionaSuRecord(const QString& c, const QVariant& v, int i) override {
            posizionata = c + "=" + Campo(v).asString() + "/" + QString::number(i);
        }
        QString posizionata;
    };
    QPointer<Documento> ddt, fattura;
    registroFinestre().registraFinestra("TFormDDTUscita", [&ddt](QWidget* owner) { return ddt = new Documento(owner); });
    registroFinestre().registraFinestra("TFormFattureVendita",
                                        [&fattura](QWidget* owner) { return fattura = new Documento(owner); });
    db().execScript("INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura,"
                    "  codice_soggetto) VALUES (55, 9, 2030, '2030-06-06', 'C1');"
                    "UPDATE ordini_clienti_righe SET id_fattura_vendita = 55 WHERE numero_riga = 2;");
    TFormOrdiniCliente f;
    apri(f);
    f.vistaDettagli();
    f.gridRighe->impostaRigaCorrente(1);
    f.timerDatiRigaTimer();
    ASSERT_EQ(f.DocumentiEvasione().rowCount(), 1);
    f.resize(1400, 900);
    f.show();
    f.dpDatiEvasione->raise();
    QApplication::processEvents();
    KvaGriglia* g = f.gridDocumentiEvasione;
    const auto clic = [g](const char* campo, bool sulPulsante) {
        const QRect cella = g->vista()->visualRect(g->indiceVista(0, g->modello()->colonnaDi(campo)));
        const QPoint punto = sulPulsante ? pulsanteCella::AreaPulsanteValore(cella).center()
                                         : QPoint(cella.left() + 3, cella.center().y());
        QTest::mouseClick(g->vista()->viewport(), Qt::LeftButton, {}, punto);
    };
    clic("codice_bolla", false);
    clic("numero_fattura", false);
    EXPECT_FALSE(ddt);
    EXPECT_FALSE(fattura);
    clic("codice_bolla", true);
    ASSERT_TRUE(ddt);
    EXPECT_EQ(ddt->posizionata, "id_ddt_uscita=40/1");
    EXPECT_TRUE(ddt->isVisible());
    clic("numero_fattura", true);
    ASSERT_TRUE(fattura);
    EXPECT_EQ(fattura->posizionata, "id_fattura_vendita=55/1");
    EXPECT_TRUE(fattura->isVisible());
    delete ddt.data();
    delete fattura.data();
}

}  // namespace
