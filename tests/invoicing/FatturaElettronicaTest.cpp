/*
 * Follows an electronic document from the stored invoice or note to the saved XML file. Database
 * functions copy the document into the fe_ tables under a new transmission number; the client code
 * then attaches the printed PDF if it is an invoice, asks the service for the XML by that number
 * and offers it in a save dialog. A local HTTP server plays the service, and queued answers play
 * the user at the dialogs. The copied rows remain when the service fails or the user cancels, so a
 * further attempt takes the next number.
 */
#include "invoicing/FatturaElettronica.h"
#include "core/Dialoghi.h"
#include "invoicing/StampaFatture.h"
#include "support/DbTest.h"
#include "support/ServerHttpProva.h"
#include "support/TestoPdf.h"
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// The own company AZ (IT01234567890), customer C1 "Società Rossi" (IT09876543210),
// invoice id 5 = number 12 of 2024 with two priced rows and a text row, credit
// note id 9 on it. The electronic-invoice service is a local server that
// builds the XML of a transmission from its frontier rows, as the real service
// does, through a connection of its own.
class FatturaElettronicaTest : public DbTest {
protected:
    // The order of the steps matters: the company has to be stored before RiapriAzienda() is
    // called, and the server has to exist before its address can be written to the configuration.
    void SetUp() override {
        DbTest::SetUp();
        // The attachment is printed from the report layout kept in the source tree, so the layout
        // has to be in report_standard before a test creates an electronic invoice.
        QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/fatture_vendita.fr3");
        ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
        db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('fatture_vendita', :corpo)",
                  {{"corpo", modello.readAll()}});
        // Row 1 is 2 x 62.50 less 20 % = 100 at 22 %, and row 2 is 4 x 5 = 20 at 10 %, so the
        // header holds 120 taxable, 22 + 2 = 24 tax and 144 in total. The note takes back 3 x 10
        // less 10 % = 27, with 5.94 tax. setval marks 56 as used, which makes 57 the first
        // transmission number of each test; the expected URLs and file names rely on it.
        db().execScript(SqlDinamico(
            "INSERT INTO codici_iva (codice_iva, descrizione_iva, iva) VALUES ('22', 'Iva 22%', 22), ('10', 'Iva 10%', 10);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, prefisso_piva, partita_iva, cliente) VALUES"
            "  ('AZ', 'Officine Srl', 'IT', '01234567890', false), ('C1', 'Società Rossi', 'IT', '09876543210', true);"
            "INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi, flag_indirizzo_fiscale,"
            "  indirizzo, cap, citta, provincia, stato) VALUES"
            "  ('AZ', 1, true, 'Via Roma 1', '20100', 'Milano', 'MI', 'IT'),"
            "  ('C1', 2, true, 'Via Po 3', '00100', 'Roma', 'RM', 'IT');"
            "INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value) VALUES ('Azienda', '*', 'Codice', 'AZ');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_iva)"
            "  VALUES ('A1', 'Vite', 'MP', '22'), ('A2', 'Dado', 'MP', '10');"
            "INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura, codice_soggetto,"
            "  imponibile, iva, totale, iva1, percentuale_iva1, imponibile1, importo_iva1,"
            "  iva2, percentuale_iva2, imponibile2, importo_iva2)"
            "  VALUES (5, 12, 2024, '2024-03-15', 'C1', 120, 24, 144, '22', 22, 100, 22, '10', 10, 20, 2);"
            "INSERT INTO fatture_vendita_righe (id_fattura_vendita, numero_riga, codice_articolo, descrizione_riga,"
            "  quantita, prezzo_unitario, sconto_1, codice_iva) VALUES"
            "  (5, 1, 'A1', 'Vite', 2, 62.5, 20, '22'), (5, 2, 'A2', 'Dado', 4, 5, 0, '10'),"
            "  (5, 3, NULL, 'Rif. Vs Ordine 9', NULL, NULL, 0, NULL);"
            "INSERT INTO note_accredito_addebito_vendita (id_nota_accredito_addebito_vendita, nota_accredito,"
            "  numero_nota_accredito_vendita, anno, data_nota_accredito_addebito, codice_soggetto, id_fattura_vendita,"
            "  totale_imponibile, totale_nota_accredito) VALUES (9, true, 3, 2024, '2024-04-02', 'C1', 5, 27, 32.94);"
            "INSERT INTO note_accredito_addebito_vendita_righe (id_nota_accredito_addebito_vendita, numero_riga,"
            "  descrizione_riga, quantita, prezzo_unitario, sconto_1, codice_iva, prezzo_totale)"
            "  VALUES (9, 1, 'Reso vite', 3, 10, 10, '22', 27);"
            "INSERT INTO note_accredito_addebito_vendita_iva (id_nota_accredito_addebito_vendita, codice_iva,"
            "  aliquota_iva, imponibile, imposta) VALUES (9, '22', 22, 27, 5.94);"
            "SELECT setval('fe_progressivo_invio_seq', 56);"));
        // The configuration row that names AZ as the own company has only just been inserted, so
        // the company data must be opened again to pick it up.
        md().RiapriAzienda();

        // A second connection sees only committed rows. If the client called the service before
        // committing the transmission, the handler would find no header and answer 404, and the
        // tests that expect a saved file would fail.
        servizio_ = altraConnessione();
        server_ = std::make_unique<ServerHttpProva>();
        db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
                  " VALUES ('FATTURE CLIENTI', 'URL SERVER', 'indirizzo_server', :base)",
                  {{"base", server_->indirizzo() + "/fe"}});
        // The answer is worked out at the time of the request, because no transmission exists yet
        // when the handler is registered. The path is anchored at both ends, so a wrong base
        // address or a missing number does not match and gets no XML.
        server_->gestisci([this](const QString& destinazione) -> std::optional<ServerHttpProva::Risposta> {
            static const QRegularExpression percorso(QStringLiteral("^/fe/v1/fatturaelettronica/(\\d+)/genera$"));
            const auto m = percorso.match(destinazione);
            if (!m.hasMatch()) return std::nullopt;
            const QByteArray xml = xmlDellaTrasmissione(*servizio_, m.captured(1).toInt());
            if (xml.isEmpty()) return ServerHttpProva::Risposta{404, "Trasmissione inesistente"};
            return ServerHttpProva::Risposta{200, xml};
        });
    }
    void TearDown() override {
        // The server goes first because its handler dereferences servizio_; a request arriving
        // after the connection was released would use a null pointer.
        server_.reset();
        servizio_.reset();
        DbTest::TearDown();
    }

    // The service's XML of a transmission, made from its frontier rows alone;
    // empty when the transmission has no header.
    static QByteArray xmlDellaTrasmissione(Connection& db, int progressivo) {
        // The ORDER BY inside each aggregate fixes the order of the elements, so two calls for one
        // number give the same bytes. Tests depend on this when they compare a saved file with a
        // fresh call. The price of a text row is null and becomes an empty element, so that row
        // still counts as a line.
        const QString xml = db.scalar<QString>(
            "SELECT xmlelement(name \"FatturaElettronica\", xmlattributes('FPR12' AS versione),"
            "  xmlelement(name \"CedentePrestatore\", xmlelement(name \"IdPaese\", t.cedente_prefisso_piva),"
            "    xmlelement(name \"IdCodice\", t.cedente_partita_iva), xmlelement(name \"Denominazione\", t.cedente_denominazione)),"
            "  xmlelement(name \"CessionarioCommittente\", xmlelement(name \"IdPaese\", t.cessionario_prefisso_piva),"
            "    xmlelement(name \"IdCodice\", t.cessionario_partita_iva),"
            "    xmlelement(name \"Denominazione\", t.cessionario_denominazione)),"
            "  xmlelement(name \"DatiGeneraliDocumento\", xmlelement(name \"TipoDocumento\", t.tipo_documento),"
            "    xmlelement(name \"Data\", t.data), xmlelement(name \"Numero\", t.numero),"
            "    xmlelement(name \"ImportoTotaleDocumento\", t.importo_totale)),"
            "  (SELECT xmlagg(xmlelement(name \"DettaglioLinee\", xmlelement(name \"NumeroLinea\", r.numero_linea),"
            "      xmlelement(name \"Descrizione\", r.descrizione), xmlelement(name \"PrezzoTotale\", r.prezzo_totale))"
            "      ORDER BY r.numero_linea)"
            "     FROM fe_righe r WHERE r.datitrasmissione_progressivoinvio = t.datitrasmissione_progressivoinvio),"
            "  (SELECT xmlagg(xmlelement(name \"DatiRiepilogo\", xmlelement(name \"AliquotaIVA\", s.aliquota_iva),"
            "      xmlelement(name \"ImponibileImporto\", s.imponibile), xmlelement(name \"Imposta\", s.imposta))"
            "      ORDER BY s.codice_iva)"
            "     FROM fe_riepilogo_iva s WHERE s.datitrasmissione_progressivoinvio = t.datitrasmissione_progressivoinvio)"
            ")::text FROM fe_testata t WHERE t.datitrasmissione_progressivoinvio = :p",
            {{"p", progressivo}});
        // The XML declaration is added only when there is a document; otherwise the result must
        // stay empty, as the handler turns an empty result into its 404.
        return xml.isEmpty() ? QByteArray() : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + xml.toUtf8();
    }

    int conta(const TestoSql& sql) { return db().scalar<int>(sql); }
    // The last save dialog asked, as the seam recorded it.
    RichiestaDialogo ultimoSalvataggio() const {
        // Searches from the newest request backwards, since message dialogs are recorded in the
        // same list.
        for (auto it = risposte().richieste().crbegin(); it != risposte().richieste().crend(); ++it)
            if (it->genere == "file_salva") return *it;
        // With no save dialog recorded, the result has an empty genere; the failure tests use that
        // to show that nothing was offered for saving.
        return {};
    }

    // The directory and its contents go away with the fixture object. GoogleTest makes a new one
    // for each test, so a test may expect to find it empty.
    QTemporaryDir cartella_;
    std::unique_ptr<Connection> servizio_;
    // Declared after servizio_ and therefore destroyed before it, the same order that TearDown()
    // follows.
    std::unique_ptr<ServerHttpProva> server_;
};

// A file that cannot be opened gives the same empty result as an empty file, so comparing with a
// non-empty expected text also proves that the file exists.
QByteArray leggiFile(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The path starts below the root element, and each step takes the first child of that name. A
// missing step yields a null element, whose text is empty, so a wrong path fails the comparison
// instead of crashing.
QString testoDi(const QDomDocument& doc, const QString& percorso) {
    QDomElement e = doc.documentElement();
    for (const QString& nome : percorso.split(u'/')) e = e.firstChildElement(nome);
    return e.text();
}

// --- server functions --------------------------------------------------------

TEST_F(FatturaElettronicaTest, FatturaCopiataConUnNuovoProgressivoPerChiamata) {
    // A repeated call does not reuse or overwrite the earlier copy: the sequence stood at 56, so
    // the calls return 57 and 58, and both transmissions of invoice 5 are counted below.
    const int primo = db().scalar<int>("SELECT fe_crea_fattura_su_tabelle_frontiera(5)");
    const int secondo = db().scalar<int>("SELECT fe_crea_fattura_su_tabelle_frontiera(5)");
    EXPECT_EQ(primo, 57);
    EXPECT_EQ(secondo, 58);
    EXPECT_EQ(conta("SELECT count(*) FROM fe_principale WHERE id_fattura_vendita = 5"
                    " AND id_nota_accredito_addebito_vendita IS NULL AND data_ora_creazione IS NOT NULL"),
              2);

    // The header holds the own company as cedente and the customer as cessionario, each with the
    // VAT prefix and number in separate columns. The totals are those stored on the invoice.
    const RowSet t = db().query("SELECT * FROM fe_testata WHERE datitrasmissione_progressivoinvio = 58");
    ASSERT_EQ(t.rowCount(), 1);
    EXPECT_EQ(t.at(0, "tipo_documento").asString(), "TD01");
    EXPECT_EQ(t.at(0, "numero").asString(), "12");
    EXPECT_EQ(t.at(0, "data").asDate(), QDate(2024, 3, 15));
    EXPECT_EQ(t.at(0, "cedente_prefisso_piva").asString() + t.at(0, "cedente_partita_iva").asString(), "IT01234567890");
    EXPECT_EQ(t.at(0, "cedente_comune").asString(), "Milano");
    EXPECT_EQ(t.at(0, "cessionario_partita_iva").asString(), "09876543210");
    EXPECT_EQ(t.at(0, "cessionario_denominazione").asString(), "Società Rossi");
    EXPECT_EQ(t.at(0, "imponibile").asDecimal(), Decimal(120));
    EXPECT_EQ(t.at(0, "imposta").asDecimal(), Decimal(24));
    EXPECT_EQ(t.at(0, "importo_totale").asDecimal(), Decimal(144));

    const RowSet righe = db().query("SELECT numero_linea, descrizione, prezzo_totale, aliquota_iva FROM fe_righe"
                                    " WHERE datitrasmissione_progressivoinvio = 58 ORDER BY numero_linea");
    ASSERT_EQ(righe.rowCount(), 3);
    EXPECT_EQ(righe.at(0, "prezzo_totale").asDecimal(), Decimal(100));   // 2 x 62.50 less 20 %
    EXPECT_EQ(righe.at(1, "prezzo_totale").asDecimal(), Decimal(20));
    EXPECT_EQ(righe.at(2, "descrizione").asString(), "Rif. Vs Ordine 9");
    // A text row is copied with a null price, not zero.
    EXPECT_TRUE(righe.at(2, "prezzo_totale").isNull());
    const RowSet riepilogo = db().query("SELECT codice_iva, imponibile, imposta FROM fe_riepilogo_iva"
                                        " WHERE datitrasmissione_progressivoinvio = 58 ORDER BY codice_iva");
    // One summary row per VAT code, sorted as text: "10" with its tax of 2 comes first, "22" with
    // its taxable of 100 second.
    ASSERT_EQ(riepilogo.rowCount(), 2);
    EXPECT_EQ(riepilogo.at(0, "codice_iva").asString(), "10");
    EXPECT_EQ(riepilogo.at(0, "imposta").asDecimal(), Decimal(2));
    EXPECT_EQ(riepilogo.at(1, "imponibile").asDecimal(), Decimal(100));

    // The transmission's rows go with it.
    db().exec("DELETE FROM fe_principale WHERE datitrasmissione_progressivoinvio = 58");
    // What is left belongs to transmission 57: one header, three rows and two summary rows. A
    // child table missed by the delete, or a delete reaching too far, would change the sum of 6.
    EXPECT_EQ(conta("SELECT (SELECT count(*) FROM fe_testata) + (SELECT count(*) FROM fe_righe)"
                    " + (SELECT count(*) FROM fe_riepilogo_iva)"),
              1 + 3 + 2);
}

// The note's frontier: its stored totals and its stored VAT summary, one figure.
TEST_F(FatturaElettronicaTest, NotaCopiataConLaSuaFattura) {
    // Notes draw their number from the same sequence as invoices, so this one gets 57. The main
    // row carries the id of the note and leaves the invoice id null; the invoice appears only as
    // the linked number and date in the header.
    const int p = db().scalar<int>("SELECT fe_crea_notacredito_su_tabelle_frontiera(9)");
    EXPECT_EQ(p, 57);
    EXPECT_EQ(conta("SELECT count(*) FROM fe_principale WHERE id_nota_accredito_addebito_vendita = 9"
                    " AND id_fattura_vendita IS NULL"),
              1);
    const RowSet t = db().query("SELECT * FROM fe_testata WHERE datitrasmissione_progressivoinvio = 57");
    ASSERT_EQ(t.rowCount(), 1);
    EXPECT_EQ(t.at(0, "tipo_documento").asString(), "TD04");
    EXPECT_EQ(t.at(0, "numero").asString(), "3");
    EXPECT_EQ(t.at(0, "fattura_collegata_numero").asString(), "12");
    EXPECT_EQ(t.at(0, "fattura_collegata_data").asDate(), QDate(2024, 3, 15));
    EXPECT_EQ(t.at(0, "imposta").asDecimal(), Decimal("5.94"));
    EXPECT_EQ(db().scalar<Decimal>("SELECT prezzo_totale FROM fe_righe WHERE datitrasmissione_progressivoinvio = 57"),
              Decimal(27));
    EXPECT_EQ(db().scalar<Decimal>("SELECT imposta FROM fe_riepilogo_iva WHERE datitrasmissione_progressivoinvio = 57"),
              Decimal("5.94"));

    // The same note is turned into a debit note. Its number now comes from the other column, 4
    // instead of 3, and the document type changes from TD04 to TD05. No WHERE is needed because
    // the fixture holds a single note.
    db().exec("UPDATE note_accredito_addebito_vendita SET nota_accredito = false, nota_addebito = true,"
              " numero_nota_accredito_vendita = NULL, numero_nota_addebito_vendita = 4");
    EXPECT_EQ(db().scalar<int>("SELECT fe_crea_notacredito_su_tabelle_frontiera(9)"), 58);
    EXPECT_EQ(db().scalar<QString>("SELECT tipo_documento || ' ' || numero FROM fe_testata"
                                   " WHERE datitrasmissione_progressivoinvio = 58"),
              "TD05 4");
}

TEST_F(FatturaElettronicaTest, DocumentoInesistenteNominatoNellErrore) {
    struct Caso { const char* sql; const char* testo; };
    // The id in the message lets the user see which document is missing, so both functions must
    // name it. The counts after the loop show that a refused call leaves no main row or header
    // behind.
    for (auto [sql, testo] : {Caso{"SELECT fe_crea_fattura_su_tabelle_frontiera(999)", "Fattura di vendita 999 inesistente"},
                              {"SELECT fe_crea_notacredito_su_tabelle_frontiera(998)",
                               "Nota di accredito/addebito 998 inesistente"}}) {
        try {
            db().scalarValue(SqlDinamico(sql));
            ADD_FAILURE() << sql;
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.messaggio().contains(testo)) << qPrintable(e.messaggio());
        }
    }
    EXPECT_EQ(conta("SELECT count(*) FROM fe_principale"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM fe_testata"), 0);
}

// --- the exchange ------------------------------------------------------------

// The transmission's VAT summary is the invoice's own: with stamp duty its
// "E15" row is there, and summary and header agree on taxable and tax.
TEST_F(FatturaElettronicaTest, RiepilogoDellaFatturaComeLaStampa) {
    // Stamp duty of 2 raises the taxable amount from 120 to 122 and the total from 144 to 146,
    // while the tax stays 24. The stored totals are changed together with the duty so that header
    // and summary can agree.
    db().exec("UPDATE fatture_vendita SET spese_bolli = 2, imponibile = 122, totale = 146 WHERE id_fattura_vendita = 5");
    TMDStampaFatture stampa(db());
    // The answer has to be queued before the call, which opens the save dialog before it returns.
    risposte().push(cartella_.filePath("bolli.XML"));
    fatturaElettronica::CreaFatturaElettronica(db(), stampa, 5);
    const RowSet riepilogo = db().query("SELECT codice_iva, natura, imponibile, imposta FROM fe_riepilogo_iva"
                                        " WHERE datitrasmissione_progressivoinvio = 57 ORDER BY codice_iva");
    // Sorted by code the rows are "10", "22" and "E15", so index 2 is the stamp duty.
    ASSERT_EQ(riepilogo.rowCount(), 3);
    EXPECT_EQ(riepilogo.at(2, "codice_iva").asString(), "E15");
    EXPECT_EQ(riepilogo.at(2, "natura").asString(), "N1");
    EXPECT_EQ(riepilogo.at(2, "imponibile").asDecimal(), Decimal(2));
    EXPECT_EQ(riepilogo.at(2, "imposta").asDecimal(), Decimal(0));
    // The summary adds up to 20 + 100 + 2 = 122 taxable and 2 + 22 + 0 = 24 tax, which must equal
    // the single header row it is joined to.
    const RowSet somme = db().query(
        "SELECT t.imponibile, t.imposta, sum(s.imponibile) AS imponibili, sum(s.imposta) AS imposte"
        " FROM fe_testata t JOIN fe_riepilogo_iva s USING (datitrasmissione_progressivoinvio)"
        " WHERE t.datitrasmissione_progressivoinvio = 57 GROUP BY t.imponibile, t.imposta");
    ASSERT_EQ(somme.rowCount(), 1);
    EXPECT_EQ(somme.at(0, "imponibili").asDecimal(), somme.at(0, "imponibile").asDecimal());
    EXPECT_EQ(somme.at(0, "imposte").asDecimal(), somme.at(0, "imposta").asDecimal());
    EXPECT_EQ(somme.at(0, "imposte").asDecimal(), Decimal(24));
}

TEST_F(FatturaElettronicaTest, FatturaElettronicaSalvataComeLaDaIlServizio) {
    TMDStampaFatture stampa(db());
    const QString file = cartella_.filePath("fattura.XML");
    QFile vecchio(file);   // an earlier file of the same name is replaced
    ASSERT_TRUE(vecchio.open(QIODevice::WriteOnly));
    // These 5000 bytes are more than the new XML needs. Were the file not truncated on saving, the
    // remaining x characters would follow the XML and the byte comparison below would fail.
    vecchio.write(QByteArray(5000, 'x'));
    vecchio.close();
    risposte().push(file);
    fatturaElettronica::CreaFatturaElettronica(db(), stampa, 5);

    EXPECT_TRUE(server_->richieste().contains("/fe/v1/fatturaelettronica/57/genera")) << server_->richieste().join(' ').toStdString();
    const RichiestaDialogo dialogo = ultimoSalvataggio();
    // The value "cartella" holds the proposed file name: VAT prefix and number of the own company,
    // an underscore and the transmission number, without an extension.
    EXPECT_EQ(dialogo.valori.value("cartella").toString(), "IT01234567890_57");
    EXPECT_EQ(dialogo.valori.value("filtro").toString(), "Fattura Elettronica XML (*.XML);;Tutti i File (*.*)");

    const QByteArray salvato = leggiFile(file);
    // Equal bytes mean that the client saves the service's answer as received, without parsing or
    // encoding it again.
    EXPECT_EQ(salvato, xmlDellaTrasmissione(db(), 57));
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(salvato));
    EXPECT_EQ(testoDi(doc, "DatiGeneraliDocumento/Numero"), "12");
    EXPECT_EQ(testoDi(doc, "DatiGeneraliDocumento/Data"), "2024-03-15");
    EXPECT_EQ(testoDi(doc, "DatiGeneraliDocumento/TipoDocumento"), "TD01");
    // Compared as Decimal, so a different number of decimals, such as 144 against 144.00, does not
    // matter.
    EXPECT_EQ(Decimal(testoDi(doc, "DatiGeneraliDocumento/ImportoTotaleDocumento")),
              db().scalar<Decimal>("SELECT totale FROM fatture_vendita WHERE id_fattura_vendita = 5"));
    EXPECT_EQ(testoDi(doc, "CessionarioCommittente/IdCodice"), "09876543210");
    EXPECT_EQ(testoDi(doc, "CessionarioCommittente/Denominazione"), "Società Rossi");
    // All three invoice rows must arrive, the text row without a price included.
    EXPECT_EQ(doc.documentElement().elementsByTagName("DettaglioLinee").size(),
              conta("SELECT count(*) FROM fatture_vendita_righe WHERE id_fattura_vendita = 5"));

    const RowSet allegati = db().query("SELECT * FROM fe_allegati");
    ASSERT_EQ(allegati.rowCount(), 1);
    EXPECT_EQ(allegati.at(0, "datitrasmissione_progressivoinvio").asInteger(), 57);
    // The attachment is named after the number and year of the invoice, not after the
    // transmission.
    EXPECT_EQ(allegati.at(0, "allegati_nomeattachment").asString(), "Fatt_12_2024.pdf");
    EXPECT_EQ(allegati.at(0, "allegati_formatoattachment").asString(), "PDF");
    EXPECT_TRUE(allegati.at(0, "allegati_algoritmocompressione").isNull());
    EXPECT_TRUE(allegati.at(0, "allegati_descrizioneattachment").isNull());
    // The PDF is stored as Base64 text. The strict option does not skip invalid characters, so
    // damaged text is not quietly decoded into something that merely looks right.
    const QByteArray pdf = QByteArray::fromBase64(allegati.at(0, "allegati_attachment").asString().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    const QString pdfFile = cartella_.filePath("allegato.pdf");
    QFile uscita(pdfFile);
    ASSERT_TRUE(uscita.open(QIODevice::WriteOnly));
    uscita.write(pdf);
    uscita.close();
    // testoPdf() is given a path, hence the detour through a file. Finding the number, date and
    // customer in the text proves that the PDF is the print of this invoice and not just any valid
    // one.
    const QString testo = testoPdf(pdfFile);
    EXPECT_TRUE(testo.contains(QRegularExpression("N\\. 12 del 15/03/2024"))) << testo.toStdString();
    EXPECT_TRUE(testo.contains("Società Rossi")) << testo.toStdString();
}

TEST_F(FatturaElettronicaTest, DialogoAnnullatoNonScriveMaLaTrasmissioneResta) {
    TMDStampaFatture stampa(db());
    // An empty path is the answer of a user who cancels the dialog. By then the transmission and
    // its attachment are stored, and they are kept.
    risposte().push(QString());
    fatturaElettronica::CreaFatturaElettronica(db(), stampa, 5);
    EXPECT_TRUE(QDir(cartella_.path()).isEmpty());
    EXPECT_EQ(conta("SELECT count(*) FROM fe_principale WHERE datitrasmissione_progressivoinvio = 57"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM fe_allegati WHERE datitrasmissione_progressivoinvio = 57"), 1);

    // A second click is a new transmission, with its own attachment and name;
    // a name without extension takes the default one.
    risposte().push(cartella_.filePath("seconda"));
    fatturaElettronica::CreaFatturaElettronica(db(), stampa, 5);
    EXPECT_EQ(ultimoSalvataggio().valori.value("cartella").toString(), "IT01234567890_58");
    EXPECT_EQ(leggiFile(cartella_.filePath("seconda.XML")), xmlDellaTrasmissione(db(), 58));
    EXPECT_EQ(conta("SELECT count(*) FROM fe_allegati"), 2);
    // The cancelled attempt counts too, because the XML is fetched before the dialog is shown.
    EXPECT_EQ(server_->richieste().size(), 2);
}

TEST_F(FatturaElettronicaTest, ErroreDelServizioAbbreviatoERowsRestano) {
    const QByteArray spiegazione = "Documento non valido: " + QByteArray(400, 'z');
    // This fixed reply takes the place of the handler's for the one URL. The explanation is 422
    // characters long, well over the 300 that the message dialog shows.
    server_->servi(QUrl(server_->indirizzo() + "/fe/v1/fatturaelettronica/57/genera"), spiegazione, 500);
    TMDStampaFatture stampa(db());
    try {
        fatturaElettronica::CreaFatturaElettronica(db(), stampa, 5);
        FAIL() << "nessun errore";
    } catch (const EKvaError& e) {
        // The exception carries the full text, whereas the dialog gets the first 300 characters
        // plus three dots, 303 in all.
        EXPECT_TRUE(e.messaggio().contains(spiegazione)) << qPrintable(e.messaggio());
        ASSERT_FALSE(risposte().richieste().isEmpty());
        const RichiestaDialogo& messaggio = risposte().richieste().last();
        EXPECT_EQ(messaggio.genere, "messaggio");
        EXPECT_EQ(messaggio.tipo, 2);   // Errore
        EXPECT_EQ(messaggio.testo, e.messaggio().left(300) + "...");
        EXPECT_TRUE(messaggio.testo.contains("Documento non valido: zzz"));
        EXPECT_EQ(messaggio.testo.size(), 303);
    }
    EXPECT_TRUE(ultimoSalvataggio().genere.isEmpty());   // nothing to save
    // The header and the attachment were written before the service was asked, so its failure does
    // not undo them.
    EXPECT_EQ(conta("SELECT count(*) FROM fe_testata WHERE datitrasmissione_progressivoinvio = 57"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM fe_allegati WHERE datitrasmissione_progressivoinvio = 57"), 1);
}

// Whatever does not come back as 2xx is no XML: nothing is offered for
// saving, and a short text gets its "..." too.
TEST_F(FatturaElettronicaTest, RispostaNonRiuscitaMostrataConIPuntini) {
    struct Caso { int stato; QByteArray corpo; const char* testo; };
    // With an empty body the message has to come from the HTTP status itself: its wording for 404,
    // at least its number for 304.
    const Caso casi[] = {{404, "", "Not Found"},
                         {304, "", "304"}};
    int progressivo = 57;
    for (const Caso& c : casi) {
        // Each round creates a new transmission, so the prepared URL has to move on with it, from
        // 57 to 58.
        server_->servi(QUrl(server_->indirizzo() + QStringLiteral("/fe/v1/fatturaelettronica/%1/genera").arg(progressivo++)),
                       c.corpo, c.stato);
        // Clears the dialogs recorded in the previous round; otherwise the checks below could be
        // looking at an old message.
        risposte().azzera();
        try {
            fatturaElettronica::CreaDocumentoElettronicoNota(db(), 9);
            ADD_FAILURE() << c.stato;
        } catch (const EKvaError& e) {
            EXPECT_TRUE(e.messaggio().contains(c.testo)) << qPrintable(e.messaggio());
            // The text is shorter than the limit, so nothing is cut off, yet the dialog still adds
            // the three dots.
            EXPECT_LT(e.messaggio().size(), 300);
            ASSERT_FALSE(risposte().richieste().isEmpty());
            EXPECT_EQ(risposte().richieste().last().testo, e.messaggio() + "...");
        }
        EXPECT_TRUE(ultimoSalvataggio().genere.isEmpty()) << c.stato;
    }
    // Both failed attempts keep their main row.
    EXPECT_EQ(conta("SELECT count(*) FROM fe_principale"), 2);
}

TEST_F(FatturaElettronicaTest, NotaSenzaAllegato) {
    const QString file = cartella_.filePath("nota.XML");
    risposte().push(file);
    // The call takes no print object, unlike the one for invoices, and accordingly fe_allegati
    // stays empty. Number, URL and proposed file name follow the same pattern as for an invoice.
    fatturaElettronica::CreaDocumentoElettronicoNota(db(), 9);
    EXPECT_EQ(server_->richieste(), QStringList{"/fe/v1/fatturaelettronica/57/genera"});
    EXPECT_EQ(ultimoSalvataggio().valori.value("cartella").toString(), "IT01234567890_57");
    EXPECT_EQ(conta("SELECT count(*) FROM fe_principale WHERE id_nota_accredito_addebito_vendita = 9"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM fe_allegati"), 0);
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(leggiFile(file)));
    EXPECT_EQ(testoDi(doc, "DatiGeneraliDocumento/TipoDocumento"), "TD04");
    EXPECT_EQ(testoDi(doc, "DatiGeneraliDocumento/Numero"), "3");
}

}  // namespace
