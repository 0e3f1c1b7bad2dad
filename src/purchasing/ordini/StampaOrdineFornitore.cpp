/*
 * Turns a purchase order held in memory, a one-row header and its lines, into the data a report
 * template reads and into the e-mail that carries the PDF. datiStampaOrdine gathers lines,
 * carriers and variables from the rows and the database; alimentaReportOrdine then passes them to
 * the report by pointer, so the caller keeps them. The draft mark, brand line and fax cover are
 * applied separately, at the start of each document, because they act on the template loaded at
 * that moment. For the mail, the fixed text is built first and the configured text replaces it
 * where there is some.
 */
#include "purchasing/ordini/StampaOrdineFornitore.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/report/KvaReport.h"
#include "core/report/LogoReport.h"
#include "db/Connection.h"
#include "purchasing/ordini/OrdiniFornitore.h"
#include "shared_units/KvaDBUtils.h"
#include <QTextDocument>

namespace ordini_fornitore {

namespace {

// This list both shapes the printed row set and drives the copy from the window's lines. The names
// sub_totale, stato and descrizione_stampa are filled by righeStampaFornitore itself, whatever the
// source holds under them.
const char* const sofColonneStampa[] = {
    "id_ordine_fornitore", "numero_riga", "rif_riga", "codice_articolo", "revisione_articolo", "codice_marca",
    "descrizione_aggiuntiva", "codice_articolo_fornitore", "codice_unita_misura", "quantita", "prezzo_unitario",
    "sconto1", "data_consegna_prevista", "data_inserimento", "stato_riga", "data_operazione",
    "descrizione_articolo_fornitore", "nome_marca", "codice_costruttore", "sub_totale", "stato",
    "descrizione_stampa"};

// The order's texts are rich text (older orders RTF): the print shows their text.
QString sofTestoSemplice(Connection& db, const QString& testo) {
    // Trimming serves the test alone: the untouched text goes to rtf2text, a function of the
    // database, so this branch costs a query.
    if (testo.trimmed().startsWith(QLatin1String("{\\rtf")))
        return db.scalar<QString>("SELECT rtf2text(:testo)", {{"testo", testo}});
    // Plain text skips the HTML parser, which would fold its line breaks and repeated spaces into
    // single spaces.
    if (!Qt::mightBeRichText(testo)) return testo;
    QTextDocument documento;
    documento.setHtml(testo);
    return documento.toPlainText();
}

// A header without rows or without the column gives an empty string, so the queries and variables
// built from it need no check of their own.
QString sofTestata(const RowSet& testata, const char* colonna) {
    return testata.isEmpty() || testata.indexOf(colonna) < 0 ? QString() : testata.at(0, colonna).asString();
}

// The colon is removed in a second step because it may be absent: "MAILTO:ufficio" and "mailto
// ufficio" both give "ufficio".
QString sofSenzaMailto(QString email) {
    email = email.trimmed();
    if (email.startsWith(QLatin1String("mailto"), Qt::CaseInsensitive)) {
        email = email.mid(6);
        if (email.startsWith(QLatin1Char(':'))) email = email.mid(1);
    }
    return email.trimmed();
}

}  // namespace

// Source and result rows are counted apart, since skipped lines leave no gap: with states null, 2
// and 1, source rows 0 and 2 become printed rows 0 and 1.
RowSet righeStampaFornitore(const RowSet& righe) {
    std::vector<RowSet::Colonna> colonne;
    for (const char* c : sofColonneStampa) colonne.push_back({QString::fromLatin1(c)});
    RowSet stampa(colonne);
    for (int i = 0; i < righe.rowCount(); ++i) {
        const QVariant stato = righe.value(i, "stato_riga");
        // A null state is tested first and counts as not cancelled, so a line without a state is
        // printed.
        if (!stato.isNull() && Campo(stato).asInteger() == 2) continue;
        const int r = stampa.appendRow();
        for (const char* c : sofColonneStampa)
            if (righe.indexOf(c) >= 0) stampa.setValue(r, c, righe.value(i, c));
        // Worked out again from quantity, price and discount, over any value just copied, so that
        // the printed amounts follow the figures now in the lines.
        stampa.setValue(r, "sub_totale", QVariant::fromValue(subTotale(righe.value(i, "quantita"),
                                                                   righe.value(i, "prezzo_unitario"),
                                                                   righe.value(i, "sconto1"))));
        stampa.setValue(r, "stato", nomeStato(stato));
        QString descrizione = righe.at(i, "descrizione_aggiuntiva").asString();
        // With description "Vite" and supplier code "V12" the cell holds "Vite", a line break and
        // "Vs. Codice V12"; with no code it holds "Vite" alone.
        if (const QString codice = righe.at(i, "codice_articolo_fornitore").asString(); !codice.isEmpty())
            descrizione += "\r\nVs. Codice " + codice;
        stampa.setValue(r, "descrizione_stampa", descrizione);
    }
    stampa.commitUpdates();
    return stampa;
}

// EXISTS yields a row in every case, so an unknown or empty user name simply gives false and the
// second role.
QString ruoloRelatore(Connection& db, const QString& relatore) {
    const bool responsabile = db.scalar<bool>(
        "SELECT EXISTS (SELECT 1 FROM profili_professionali"
        "  JOIN operatori_x_profili_professionali USING (codice_profilo_professionale)"
        "  JOIN utenti_software USING (id_operatore)"
        " WHERE descrizione_profilo = :profilo AND nome_utente = :nome_utente)",
        {{"profilo", RuoloResponsabileAcquisti}, {"nome_utente", relatore}});
    return responsabile ? RuoloResponsabileAcquisti : RuoloAddettoApprovvigionamento;
}

DatiStampaOrdine datiStampaOrdine(Connection& db, const RowSet& testata, const RowSet& righe) {
    DatiStampaOrdine s;
    s.righe = righeStampaFornitore(righe);
    s.corrieri = db.query("SELECT codice_vettore, residenza, indirizzo, telefono, nome_vettore FROM vettori"
                          " ORDER BY nome_vettore");
    // A select made of scalar subqueries returns one row even when nothing matches, which is why
    // row 0 can be read below without a check. The fax is the named contact's; nullif turns a
    // blank one into null, so coalesce goes on to the supplier's fiscal address.
    const RowSet v = db.query(
        "SELECT (SELECT nome_soggetto FROM clienti_fornitori WHERE codice_soggetto = :fornitore) AS rag_sociale,"
        "       (SELECT descrizione_modalita_pagamento FROM modalita_pagamenti"
        "         WHERE codice_modalita_pagamento = :modalita) AS modalita,"
        "       (SELECT nome_completo FROM utenti_software WHERE nome_utente = :relatore) AS relatore,"
        "       (SELECT nome_vettore FROM vettori WHERE codice_vettore = :vettore) AS corriere,"
        "       coalesce(nullif((SELECT fax FROM clienti_fornitori_contatti"
        "                         WHERE codice_soggetto = :fornitore AND contatto = :contatto"
        "                         ORDER BY seriale_indirizzi NULLS FIRST LIMIT 1), ''),"
        "                (SELECT fax FROM clienti_fornitori_indirizzi"
        "                  WHERE codice_soggetto = :fornitore AND flag_indirizzo_fiscale"
        "                  ORDER BY seriale_indirizzi LIMIT 1)) AS fax",
        {{"fornitore", sofTestata(testata, "codice_soggetto")},
         {"modalita", sofTestata(testata, "modalita_pagamento")},
         {"relatore", sofTestata(testata, "relatore_ordine")},
         {"vettore", sofTestata(testata, "codice_vettore")},
         {"contatto", sofTestata(testata, "referente_fornitore")}});
    // Sums the printed lines, not the window's, so cancelled ones stay out: subtotals 10.00 and
    // 5.50 beside a cancelled 3.00 give 15.50.
    Decimal totale;
    for (int r = 0; r < s.righe.rowCount(); ++r) totale += s.righe.at(r, "sub_totale").asDecimal();
    s.variabili = {
        {"ruolo", ruoloRelatore(db, sofTestata(testata, "relatore_ordine"))},
        {"DescModalitaPagamento", v.at(0, "modalita").asString()},
        {"ragSociale", v.at(0, "rag_sociale").asString()},
        {"relatore", v.at(0, "relatore").asString()},
        {"totale", QVariant::fromValue(totale)},
        {"descrizione", sofTestoSemplice(db, sofTestata(testata, "descrizione_testata"))},
        {"note", sofTestoSemplice(db, sofTestata(testata, "note"))},
        {"fax", v.at(0, "fax").asString()},
        {"corriere", v.at(0, "corriere").asString()},
    };
    return s;
}

void alimentaReportOrdine(KvaReport& report, const DatiStampaOrdine& dati, const RowSet& testata) {
    report.ImpostaDataset("frxQueryOrdineFornitore", &testata);
    report.ImpostaDataset("frxmdRighe", &dati.righe);
    report.ImpostaDataset("frxqueryCorrieri", &dati.corrieri);
    // The main data module may not exist; the report then gets no company dataset from here.
    if (MDPrincipale) report.ImpostaDataset("frxAzienda", &MDPrincipale->queryAzienda);
    for (auto v = dati.variabili.cbegin(); v != dati.variabili.cend(); ++v) report.ImpostaVariabile(v.key(), v.value());
    logoReport::ImpostaLoghiDocumento(report);
}

// The result speaks of the draft mark alone: a print that is not a draft returns true whatever the
// template contains.
bool preparaReportOrdine(KvaReport& report, bool copertinaFax, bool bozza, bool gestioneMarche) {
    // Memo53 is given an expression that the report resolves for each line. Without brand handling
    // the template's own text stays.
    if (gestioneMarche)
        report.ImpostaTestoOggetto("Memo53", "[frxmdRighe.\"descrizione_stampa\"] \r\nMarca: [frxmdRighe.\"nome_marca\"]"
                                             " P/N: [frxmdRighe.\"codice_costruttore\"]");
    // Visibility is set both ways, so preparing the same template again with another flag undoes
    // the earlier choice. A template without such a page is left as it is.
    const auto& pagine = report.ModelloCaricato().pagine;
    for (int p = 0; p < int(pagine.size()); ++p)
        if (pagine[size_t(p)].nome.compare(QLatin1String("Page1"), Qt::CaseInsensitive) == 0)
            report.ImpostaPaginaVisibile(p, copertinaFax);
    if (!bozza) return true;
    // memoBozza comes first because it needs only to be shown, while memo70 loses its own text to
    // the draft warning.
    if (report.EsisteOggetto("memoBozza")) {
        report.MostraOggetto("memoBozza", true);
        return true;
    }
    if (report.EsisteOggetto("memo70")) {
        report.ImpostaTestoOggetto("memo70", TestoBozza);
        return true;
    }
    return false;
}

void impostaInizioDocumentoOrdine(KvaReport& report, bool copertinaFax, bool bozza, bool gestioneMarche) {
    // The flag is on the heap so that copies of the callback share it, and so that a lambda whose
    // captures are const can still set it.
    auto avvisato = std::make_shared<bool>(false);
    report.ImpostaInizioDocumento([=](KvaReport& r) {
        // The preparation stands on the left of the test and therefore runs at each start, even
        // after the message has been given.
        if (preparaReportOrdine(r, copertinaFax, bozza, gestioneMarche) || *avvisato) return;
        *avvisato = true;
        KvaMessageDialog::MessaggioDlg(ErroreSenzaOggettiBozza, KvaMessageDialog::TipoErrore, KvaMessageDialog::Ok);
    });
}

// ---- "Invia x e-mail" ------------------------------------------------------------------

invioDocumenti::Indirizzo destinatarioFornitore(Connection& db, const QString& fornitore, const QString& referente) {
    // Several rows may carry the same contact name; the order puts those without an address serial
    // first and LIMIT takes one.
    const RowSet contatto = db.query("SELECT contatto, email FROM clienti_fornitori_contatti"
                                     " WHERE codice_soggetto = :codice AND contatto = :contatto"
                                     " ORDER BY seriale_indirizzi NULLS FIRST LIMIT 1",
                                     {{"codice", fornitore}, {"contatto", referente}});
    // The supplier is read only when no contact matched. Its company name is aliased to contatto,
    // so the code below reads either result alike.
    const RowSet a = contatto.isEmpty()
                         ? db.query("SELECT nome_soggetto AS contatto, email FROM clienti_fornitori"
                                    " WHERE codice_soggetto = :codice",
                                    {{"codice", fornitore}})
                         : contatto;
    if (a.isEmpty()) return {};
    return {a.at(0, "contatto").asString(), sofSenzaMailto(a.at(0, "email").asString())};
}

invioDocumenti::Indirizzo mittenteRelatore(Connection& db, const QString& relatore) {
    // By user name: two users may share a full name.
    const RowSet u = db.query("SELECT nome_utente, nome_completo, e_mail FROM utenti_software"
                              " WHERE nome_utente = :relatore",
                              {{"relatore", relatore}});
    if (u.isEmpty()) return {};
    const QString nome = u.at(0, "nome_completo").asString();
    // A user without a full name signs with the user name.
    return {nome.isEmpty() ? u.at(0, "nome_utente").asString() : nome, u.at(0, "e_mail").asString().trimmed()};
}

QString testoSemplice(Connection& db, const QString& testo) { return sofTestoSemplice(db, testo); }

QString nomeAllegatoOrdine(const QVariant& idOrdine) { return "ordine_n" + Campo(idOrdine).asString() + ".pdf"; }

// Also the starting point of emailOrdine. The copy address is not set here and stays empty.
EmailOrdine emailOrdineTestoFisso(Connection& db, const RowSet& testata) {
    EmailOrdine e;
    const QString id = sofTestata(testata, "id_ordine_fornitore");
    e.corpo = "Si invia In Allegato l'Ordine n°:" + id + "\r\n\r\nDistinti Saluti";
    e.oggetto = "Ordine n°:" + id;
    e.a = destinatarioFornitore(db, sofTestata(testata, "codice_soggetto"), sofTestata(testata, "referente_fornitore"));
    e.da = mittenteRelatore(db, sofTestata(testata, "relatore_ordine"));
    e.allegato = nomeAllegatoOrdine(id);
    return e;
}

EmailOrdine emailOrdine(Connection& db, const RowSet& testata) {
    EmailOrdine e = emailOrdineTestoFisso(db, testata);
    // The substitution works on a copy placed on its first row, since the caller's header is const
    // and its cursor must not move.
    RowSet t = testata;
    t.first();
    auto configurato = [&](const QString& chiave) {
        QString valore = KvaDBUtils::GetValoreConfigurazione(db, chiave, CategoriaEmailOrdini, QStringLiteral("EMAIL"));
        KvaDBUtils::SostituisciCampiQuery(valore, t);
        return valore;
    };
    // An empty setting keeps the fixed text already in the message, so an installation with
    // nothing configured still sends a complete mail.
    if (const QString corpo = configurato(QStringLiteral("TESTO")); !corpo.isEmpty()) e.corpo = corpo;
    if (const QString oggetto = configurato(QStringLiteral("OGGETTO")); !oggetto.isEmpty()) e.oggetto = oggetto;
    // Taken as configured: no header columns are replaced in the copy address.
    e.copia = KvaDBUtils::GetValoreConfigurazione(db, QStringLiteral("CC"), CategoriaEmailOrdini, QStringLiteral("EMAIL"));
    return e;
}

}  // namespace ordini_fornitore
