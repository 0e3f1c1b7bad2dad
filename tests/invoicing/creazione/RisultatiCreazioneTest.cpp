#include "invoicing/creazione/RisultatiCreazione.h"
#include "core/Dialoghi.h"
#include "core/report/KvaReport.h"
#include "db/Errors.h"
#include "invoicing/StampaFatture.h"
#include "support/RuoliDbTest.h"
#include "support/SessioneInAttesa.h"
#include "support/TestoPdf.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinterInfo>
#include <sys/inotify.h>
#include <unistd.h>

namespace creazioneFatture {

namespace {

// The files of a folder closed after writing, counted from the kernel's
// queue: one per job printed into the same file. The opens are watched too,
// or the kernel would merge two closes of the same file in a row.
class ScrittureCartella {
public:
    explicit ScrittureCartella(const QString& cartella) : fd_(inotify_init1(IN_NONBLOCK)) {
        if (fd_ >= 0) inotify_add_watch(fd_, QFile::encodeName(cartella).constData(), IN_OPEN | IN_CLOSE_WRITE);
    }
    ~ScrittureCartella() {
        if (fd_ >= 0) ::close(fd_);
    }
    int chiusure(const QString& nome) {
        alignas(inotify_event) char buffer[8192];
        for (ssize_t letti; (letti = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + letti;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if ((e->mask & IN_CLOSE_WRITE) && e->len > 0) ++conteggio_[QFile::decodeName(e->name)];
                p += sizeof(inotify_event) + e->len;
            }
        return conteggio_.value(nome);
    }

private:
    int fd_;
    QHash<QString, int> conteggio_;
};

// A run of three invoices of 2026: 11 (no. 7, C1: an article line priced 0
// and one without price), 12 (no. 8, C2: all priced, its order row linked at
// 9.1235) and 13 (no. 9, C1: an article line without price). Invoice 20
// (no. 30, C2) belongs to another station and has a priceless line too.
class RisultatiCreazioneTest : public RuoliDbTest {
protected:
    void SetUp() override {
        RuoliDbTest::SetUp();
        db().execScript(SqlDinamico(
            "INSERT INTO codici_iva (codice_iva, descrizione_iva, iva, esenzione) VALUES ('22', 'Iva 22', 22, false);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES ('C1', 'Rossi Srl', true),"
            "  ('C2', 'Bianchi Spa', true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_iva)"
            "  VALUES ('A1', 'Vite', 'MP', '22');"
            "INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura, codice_soggetto,"
            "  imponibile, iva, totale) VALUES (11, 7, 2026, '2026-03-31', 'C1', 0, 0, 0),"
            "  (12, 8, 2026, '2026-03-31', 'C2', 18.25, 4.02, 22.27), (13, 9, 2026, '2026-03-31', 'C1', 0, 0, 0),"
            "  (20, 30, 2026, '2026-03-31', 'C2', 0, 0, 0);"
            "INSERT INTO fatture_vendita_righe (id_fattura_vendita, numero_riga, codice_articolo, descrizione_riga,"
            "  quantita, prezzo_unitario, codice_iva) VALUES"
            "  (11, 1, NULL, 'Rif. ns DDT n.1', NULL, NULL, NULL), (11, 2, 'A1', 'Vite', 1, 0, '22'),"
            "  (11, 3, 'A1', 'Vite', 1, NULL, '22'),"
            "  (12, 1, NULL, 'Rif. Vs Ordine R5', NULL, NULL, NULL), (12, 2, 'A1', 'Vite', 2, 9.1235, '22'),"
            "  (13, 1, NULL, 'Trasporto', NULL, NULL, NULL), (13, 2, 'A1', 'Vite', 1, NULL, '22'),"
            "  (20, 1, 'A1', 'Vite', 1, 0, '22');"
            "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto, riferimento_cliente, data_ordine)"
            "  VALUES (5, 'C2', 'R5', '2026-03-01');"
            "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, stato_riga, data_operazione,"
            "  codice_articolo, descrizione_riga, quantita, prezzo_unitario, id_fattura_vendita) VALUES"
            "  (5, 1, 1, 1, '2026-03-10 15:30', 'A1', 'Vite', 2, 9.1235, 12),"
            "  (5, 2, 1, 1, '2026-03-10 15:30', 'A1', 'Vite', 1, 9.1235, 13);"
            "INSERT INTO movimenti_contabili (id_movimento_contabile, data_movimento, dare, avere, codice_conto,"
            "  id_fattura_vendita, descrizione_movimento) VALUES (900, '2026-03-31', 22.27, 0, '05.01', 12, 'F. 8'),"
            "  (900, '2026-03-31', 0, 22.27, '31.01', 12, 'F. 8'), (900, '2026-03-31', 1, 0, '05.01', 13, 'F. 9'),"
            "  (901, '2026-03-31', 1, 0, '05.01', 20, 'F. 30');"));
    }
    const QList<int> run_{11, 12, 13};
};

TEST_F(RisultatiCreazioneTest, FattureConArticoliSenzaPrezzoUnaVoltaNellOrdineDellaCreazione) {
    const RowSet r = FattureSenzaPrezzo(db(), {13, 12, 11});
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.at(0, "id_fattura_vendita").asInteger(), 13);   // its text line without price is no article
    EXPECT_EQ(r.at(0, "numero_fattura").asInteger(), 9);
    EXPECT_EQ(r.at(0, "codice_soggetto").asString(), "C1");
    EXPECT_EQ(r.at(1, "id_fattura_vendita").asInteger(), 11);   // two priceless lines, listed once
    EXPECT_EQ(FattureSenzaPrezzo(db(), {12}).rowCount(), 0);
    EXPECT_EQ(FattureSenzaPrezzo(db(), {}).rowCount(), 0);
}

// The checks stop at the first fault before anything is sent: the sender,
// then each invoice's contact and its address, in id order.
TEST_F(RisultatiCreazioneTest, ControlliPrimaDellInvio) {
    auto errore = [this](const QList<int>& fatture) -> QString {
        try {
            ControllaInvioEmail(db(), fatture);
        } catch (const EKvaValidation& e) {
            return e.messaggio();
        }
        return {};
    };
    const QString utente = db().scalar<QString>("SELECT session_user::text");
    EXPECT_EQ(errore(run_), "Inserire l'indirizzo e-mail per l'utente " + utente);
    db().exec("INSERT INTO utenti_software (nome_utente, e_mail) VALUES (session_user, 'vendite@noi.it')");
    EXPECT_EQ(errore(run_), "Inserire il contatto per il cliente C1");
    db().execScript(SqlDinamico(
        "INSERT INTO clienti_fornitori_contatti (codice_soggetto, contatto, contatto_x_invio_fatture, email) VALUES"
        "  ('C1', 'Zeta', true, 'zeta@rossi.it'), ('C1', 'Anna', true, ' '), ('C1', 'Bruno', false, 'b@rossi.it'),"
        "  ('C2', 'Carla', true, 'mailto:carla@bianchi.it');"));
    EXPECT_EQ(errore(run_), "Inserire l'indirizzo e-mail per il contatto Annarelativo al cliente C1");
    db().exec("UPDATE clienti_fornitori_contatti SET email = 'MAILTO:anna@rossi.it' WHERE contatto = 'Anna'");
    const std::vector<InvioFattura> invii = ControllaInvioEmail(db(), {13, 12, 11});
    ASSERT_EQ(invii.size(), 3u);
    EXPECT_EQ(invii[0].idFattura, 11);
    EXPECT_EQ(invii[0].numero, "7");
    EXPECT_EQ(invii[0].destinatario.nome, "Anna");
    EXPECT_EQ(invii[0].destinatario.email, "anna@rossi.it");
    EXPECT_EQ(invii[1].destinatario.email, "carla@bianchi.it");
    EXPECT_EQ(invii[2].idFattura, 13);

    EXPECT_EQ(OggettoEmail("7"), "Fattura n°:7");
    EXPECT_EQ(CorpoEmail("7"), "Si invia In Allegato la Fattura n°:7\r\n\r\nDistinti Saluti");
    EXPECT_EQ(NomeAllegato("7"), "Fattura_n7.pdf");
}

// The run goes whole or not at all, and only from the tail of its year's
// series, which has no gaps: a later invoice or a later number of the
// counter, or a credit note the server keeps it for, refuse it and leave
// every invoice, ledger row and link in place. Deleted, its numbers go back
// to the counter and its order rows are billable again with their prices.
TEST_F(RisultatiCreazioneTest, EliminazioneDellaCorsaSoloInCodaAllaNumerazione) {
    const auto impronta = [this] {
        return db().scalar<QString>(
            "SELECT (SELECT string_agg(id_fattura_vendita::text, ',' ORDER BY 1) FROM fatture_vendita) || ' / ' ||"
            " (SELECT count(*) FROM movimenti_contabili) || ' / ' ||"
            " (SELECT string_agg(coalesce(id_fattura_vendita::text, '-'), ',' ORDER BY numero_riga)"
            "   FROM ordini_clienti_righe)");
    };
    const auto rifiuto = [this](const char* cosa) -> QString {
        try {
            EliminaFattureCreate(db(), run_);
            ADD_FAILURE() << cosa << ": eliminata";
        } catch (const EKvaError& e) {
            EXPECT_FALSE(db().inTransaction());
            return e.messaggio();
        }
        return {};
    };
    const QString intatta = impronta();
    db().exec("INSERT INTO parametri_contatori (anno) SELECT 2026"
              " WHERE NOT EXISTS (SELECT 1 FROM parametri_contatori WHERE anno = 2026)");
    db().exec("UPDATE parametri_contatori SET id_fattura_vendita = 30 WHERE anno = 2026");
    EXPECT_EQ(rifiuto("seguita da un'altra fattura"),
              "Impossibile eliminare le fatture create: la fattura n° 30 del 31/03/2026 le segue nella numerazione"
              " dell'anno 2026, che non può avere numeri mancanti");
    EXPECT_EQ(impronta(), intatta);

    // The later invoice gone, the counter still past the run (a note took 10).
    db().exec("SELECT elimina_fattura_vendita(20)");
    db().exec("UPDATE parametri_contatori SET id_fattura_vendita = 10 WHERE anno = 2026");
    const QString senzaLaSuccessiva = impronta();
    EXPECT_EQ(rifiuto("seguita da un altro numero"),
              "Impossibile eliminare le fatture create: la numerazione dell'anno 2026 è già arrivata al n° 10 e non"
              " può avere numeri mancanti");
    EXPECT_EQ(impronta(), senzaLaSuccessiva);

    // At the tail, but a credit note stands on one of them: none goes.
    db().exec("UPDATE parametri_contatori SET id_fattura_vendita = 9 WHERE anno = 2026");
    db().exec("INSERT INTO note_accredito_addebito_vendita (id_nota_accredito_addebito_vendita, nota_accredito,"
              " id_fattura_vendita) VALUES (1, true, 11)");
    const QString conLaNota = rifiuto("con una nota di credito");
    EXPECT_TRUE(conLaNota.startsWith("Impossibile eliminare le fatture create\r")) << conLaNota.toStdString();
    EXPECT_TRUE(conLaNota.contains("fk_note_accredito_addebito_vendita_fattura")) << conLaNota.toStdString();
    EXPECT_EQ(impronta(), senzaLaSuccessiva);
    EXPECT_EQ(db().scalar<int>("SELECT id_fattura_vendita FROM parametri_contatori WHERE anno = 2026"), 9);

    db().exec("DELETE FROM note_accredito_addebito_vendita");
    EXPECT_EQ(EliminaFattureCreate(db(), run_), 3);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM fatture_vendita"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM fatture_vendita_righe"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_contabili"), 0);
    const RowSet righe = db().query("SELECT id_fattura_vendita, prezzo_unitario FROM ordini_clienti_righe"
                                    " ORDER BY numero_riga");
    for (int i = 0; i < righe.rowCount(); ++i) {
        EXPECT_TRUE(righe.at(i, "id_fattura_vendita").isNull()) << i;
        EXPECT_EQ(righe.at(i, "prezzo_unitario").asDecimal(), Decimal("9.1235")) << i;
    }
    // The next invoice of 2026 takes the run's first number.
    EXPECT_EQ(db().scalar<qint64>("SELECT get_next_id('id_fattura_vendita', 2026)"), 202600007);
    // Invoices already gone are passed over.
    EXPECT_EQ(EliminaFattureCreate(db(), {12, 13}), 0);
}

// The counter of 2026 standing at the run's last number (9), the later
// invoice gone.
void runInCoda(Connection& db) {
    db.exec("SELECT elimina_fattura_vendita(20)");
    db.exec("INSERT INTO parametri_contatori (anno, id_fattura_vendita) SELECT 2026, 9"
            " WHERE NOT EXISTS (SELECT 1 FROM parametri_contatori WHERE anno = 2026)");
}

int contatore2026(Connection& db) {
    return db.scalar<int>("SELECT id_fattura_vendita FROM parametri_contatori WHERE anno = 2026");
}

// Another station draws the next number while our deletion is on its way:
// ours waits for its commit, then finds the series moved on and gives
// nothing back, so the other invoice keeps its number and the next one
// follows it.
TEST_F(RisultatiCreazioneTest, EliminazioneRifiutataSeUnAltraStazioneHaPresoIlNumeroSuccessivo) {
    runInCoda(db());
    auto stazione = altraConnessione();
    UnitOfWork altra(*stazione);
    ASSERT_EQ(stazione->scalar<qint64>("SELECT get_next_id('id_fattura_vendita', 2026)"), 202600010);
    stazione->exec("INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura,"
                   " codice_soggetto, imponibile, iva, totale) VALUES (21, 10, 2026, '2026-04-01', 'C2', 0, 0, 0)");
    auto osservatore = altraConnessione();
    const auto esito = dopoLAltraStazione(db(), *osservatore, altra, [&] { EliminaFattureCreate(db(), run_); });
    EXPECT_TRUE(esito.inAttesa);
    EXPECT_EQ(esito.messaggio(),
              "Impossibile eliminare le fatture create: la fattura n° 10 del 01/04/2026 le segue nella numerazione"
              " dell'anno 2026, che non può avere numeri mancanti");
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(id_fattura_vendita::text, ',' ORDER BY 1) FROM fatture_vendita"),
              "11,12,13,21");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe WHERE id_fattura_vendita IS NOT NULL"), 2);
    EXPECT_EQ(contatore2026(db()), 10);
    EXPECT_EQ(db().scalar<qint64>("SELECT get_next_id('id_fattura_vendita', 2026)"), 202600011);
}

// A program user without the company data's right deletes his run: the
// numbers go back to the counter. The give-back is the server's, with its
// own checks, so nobody sets the counter back below a number in use.
TEST_F(RisultatiCreazioneTest, UtenteSenzaDirittiSullAziendaEliminaLaSuaCorsa) {
    runInCoda(db());
    const QString nome = creaUtente("fatturista", "Pw-fatturista");
    auto utente = connessioneDi(nome, "Pw-fatturista");
    ASSERT_THROW(utente->exec("UPDATE parametri_contatori SET id_fattura_vendita = 9 WHERE anno = 2026"),
                 EDatabaseError);

    // Numbers still held by an invoice, or by a note of the same series, stay.
    const auto restituzione = [&](int primo, int ultimo) -> QString {
        try {
            utente->scalar<int>("SELECT restituisci_numeri_fattura_vendita(2026, :primo, :ultimo)",
                                {{"primo", primo}, {"ultimo", ultimo}});
        } catch (const EDatabaseError& e) {
            return e.campi().primario;
        }
        return {};
    };
    EXPECT_EQ(restituzione(7, 9), "Attenzione: i numeri dal n° 7 al n° 9 dell'anno 2026 sono ancora usati da"
                                  " fatture o note");
    EXPECT_EQ(contatore2026(db()), 9);

    EXPECT_EQ(EliminaFattureCreate(*utente, run_), 3);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM fatture_vendita"), 0);
    EXPECT_EQ(contatore2026(db()), 6);
    EXPECT_EQ(utente->scalar<qint64>("SELECT get_next_id('id_fattura_vendita', 2026)"), 202600007);

    // A credit note numbered in the invoices' series holds its number too.
    db().exec("INSERT INTO note_accredito_addebito_vendita (id_nota_accredito_addebito_vendita, nota_accredito,"
              " numero_nota_accredito_vendita, anno) VALUES (1, true, 7, 2026)");
    EXPECT_EQ(restituzione(7, 7), "Attenzione: i numeri dal n° 7 al n° 7 dell'anno 2026 sono ancora usati da"
                                  " fatture o note");
    EXPECT_EQ(contatore2026(db()), 7);
}

// The print of a list of invoices: one alone is previewed, several print one
// job each on the default printer, and an invoice between them that is not
// listed is not printed.
TEST_F(RisultatiCreazioneTest, StampaDellElencoDiFatture) {
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/fatture_vendita.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('fatture_vendita', :corpo)",
              {{"corpo", modello.readAll()}});
    const QString anteprima = cartellaTemporanea() + "/anteprima.pdf";
    risposte().push(anteprima);
    TMDStampaFatture(db()).StampaFatture(nullptr, QList<int>{12});
    ASSERT_FALSE(risposte().richieste().isEmpty());
    EXPECT_EQ(risposte().richieste().last().genere, "anteprima");
    EXPECT_TRUE(testoPdf(anteprima).contains("Bianchi Spa"));

    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "questa macchina ha una stampante predefinita";
    const QString pdf = KvaReport::PdfSenzaStampante("fatture_vendita");
    ScrittureCartella scritture(QFileInfo(pdf).absolutePath());
    TMDStampaFatture(db()).StampaFatture(nullptr, QList<int>{11, 13, 99});
    EXPECT_EQ(scritture.chiusure(QFileInfo(pdf).fileName()), 2);
    const QString stampata = testoPdf(pdf);
    EXPECT_TRUE(stampata.contains("Rossi Srl")) << stampata.toStdString();
}

}  // namespace

}  // namespace creazioneFatture
