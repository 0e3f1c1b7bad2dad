/*
 * Turns an order held in memory into the data sets and variables that its print templates read,
 * and into the message that confirms it. For a print, control runs from datiStampa to
 * righeDaStampare, which chooses where the rows come from, and on to righeStampa, which fills the
 * calculated columns. datiStampa then adds the customer, carriers, destination and header texts
 * with queries of its own. emailConferma stays outside that path and needs just the header. Header
 * columns are read through testoTestata or behind an isEmpty check, because the header may have no
 * row.
 */
#include "sales/ordini/StampaOrdini.h"
#include "db/Connection.h"
#include "db/Valori.h"
#include "sales/ordini/OrdiniCliente.h"
#include "shared_units/KvaDBUtils.h"
#include <QDate>
#include <QHash>
#include <QTextDocument>

namespace stampaOrdini {

namespace {

// righeStampa uses this list twice, to create the columns of the print set and to copy the values.
// A new name is copied from the order's lines when they have such a column. If it has to be
// calculated instead, it also needs an entry in copiata and a setValue in righeStampa, or it stays
// unset.
const char* const ColonneRigheStampa[] = {
    "id_ordine_cliente", "numero_riga", "rif_riga", "codice_articolo", "revisione_articolo", "descrizione_riga",
    "attributi_riga", "codice_unita_misura", "quantita", "qta_evasa", "prezzo_unitario", "sconto_1", "sconto_2",
    "sconto_3", "sconto_4", "sconto_totale", "percentuale_provvigioni", "sub_totale", "stato", "stato_riga",
    "data_consegna_prevista", "data_inserimento", "data_operazione", "id_offerta", "revisione_offerta",
    "riga_offerta", "id_fattura_vendita", "id_ddt_uscita", "riga_ddt_uscita", "descrizione_aggiuntiva_fattura",
    "codice_iva", "codice_articolo_secondario", "descrizione_secondaria"};

// Copied from the lines as they are; the others are worked out.
bool copiata(const QString& colonna) {
    // A name listed here is skipped by the copy loop even when the source lines have a column with
    // the same name, so a stored value cannot end up in place of the calculated one.
    static const QStringList calcolate = {"sconto_totale", "sub_totale", "stato", "codice_iva",
                                          "codice_articolo_secondario", "descrizione_secondaria"};
    return !calcolate.contains(colonna);
}

// The header's texts are rich text (older orders RTF): the print shows their text.
QString testoSemplice(Connection& db, const QString& testo) {
    // RTF has to be tested before HTML, because mightBeRichText looks for tags and would let RTF
    // codes through as plain text. The trimming serves the test alone; the database function
    // receives the text unchanged.
    if (testo.trimmed().startsWith(QLatin1String("{\\rtf")))
        return db.scalar<QString>("SELECT rtf2text(:testo)", {{"testo", testo}});
    // Plain text is returned as it is: read as HTML, its line breaks would collapse into spaces.
    if (!Qt::mightBeRichText(testo)) return testo;
    QTextDocument documento;
    documento.setHtml(testo);
    return documento.toPlainText();
}

QString testoTestata(const RowSet& testata, const char* colonna) {
    return testata.isEmpty() ? QString() : testata.at(0, colonna).asString();
}

}  // namespace

RowSet righeStampa(Connection& db, const RowSet& righe, const RowSet& testata, bool vistaDettagli) {
    std::vector<RowSet::Colonna> colonne;
    for (const char* c : ColonneRigheStampa) colonne.push_back({QString::fromLatin1(c)});
    RowSet stampa(colonne);

    // One query serves the whole order instead of one per line. Repeated codes do no harm inside
    // ANY: lines with articles A, B, A give two result rows, and the hash sends both A lines to
    // the same row. Lines without an article add nothing to the list.
    QStringList codici;
    for (int i = 0; i < righe.rowCount(); ++i)
        if (const QString a = righe.at(i, "codice_articolo").asString(); !a.isEmpty()) codici << a;
    const RowSet articoli = db.query("SELECT codice_articolo, left(codice_iva, 10) AS codice_iva,"
                                     " codice_articolo_secondario, descrizione_secondaria"
                                     " FROM articoli WHERE codice_articolo = ANY(:codici)",
                                     {{"codici", codici}});
    QHash<QString, int> articolo;
    for (int a = 0; a < articoli.rowCount(); ++a) articolo.insert(articoli.at(a, "codice_articolo").asString(), a);

    const bool esente = !testata.isEmpty() && testata.at(0, "non_soggetto_iva").asBoolean();
    const bool aPeriodo = esente && testata.at(0, "esenzione_iva").asBoolean();
    const QString codiceEsenzione = testoTestata(testata, "codice_esenzione");
    const QDate inizio = esente ? testata.at(0, "data_inizio_esenzione").asDate() : QDate();
    const QDate fine = esente ? testata.at(0, "data_fine_esenzione").asDate() : QDate();
    const QDate oggi = db.oggi();

    for (int i = 0; i < righe.rowCount(); ++i) {
        const int r = stampa.appendRow();
        for (const char* c : ColonneRigheStampa) {
            const QString colonna = QString::fromLatin1(c);
            // The source lines may lack some of these columns, so a missing one leaves the print
            // column unset.
            if (copiata(colonna) && righe.indexOf(colonna) >= 0) stampa.setValue(r, colonna, righe.value(i, colonna));
        }
        stampa.setValue(r, "sub_totale", QVariant::fromValue(ordini::subTotaleRiga(righe, i)));
        stampa.setValue(r, "sconto_totale",
                        ordini::scontoTotale(righe.value(i, "sconto_1"), righe.value(i, "sconto_2"),
                                             righe.value(i, "sconto_3"), righe.value(i, "sconto_4")));
        stampa.setValue(r, "stato",
                        ordini::statoVisualizzato(righe.value(i, "stato_riga"),
                                                  righe.value(i, "data_consegna_prevista"), oggi, vistaDettagli));
        const auto a = articolo.constFind(righe.at(i, "codice_articolo").asString());
        // A line whose article is not found gets an empty VAT code and no secondary texts, and the
        // continue also skips the exemption code below.
        if (a == articolo.constEnd()) {
            stampa.setValue(r, "codice_iva", QString());
            continue;
        }
        for (const char* c : {"codice_iva", "codice_articolo_secondario", "descrizione_secondaria"})
            stampa.setValue(r, c, articoli.value(*a, c));
        // From here the article's VAT code may be replaced. With esenzione_iva false the exemption
        // code goes on the line whatever its date. With it true the delivery date decides: for an
        // exemption running from day 1 to day 31, a delivery on day 15 takes the exemption code,
        // while a line without a delivery date keeps the article's code.
        if (!esente) continue;
        const QDate consegna = righe.at(i, "data_consegna_prevista").asDate();
        if (!aPeriodo || (consegna.isValid() && consegna > inizio && consegna < fine))
            stampa.setValue(r, "codice_iva", codiceEsenzione);
    }
    stampa.commitUpdates();
    return stampa;
}

// Without the filter the window's lines are printed as they stand, unsaved edits included. With
// it, the standard view reads the open lines from the database and passes true for the detail
// view, because those rows carry states. The detail view filters the lines in memory, so its
// unsaved edits are printed too.
RowSet righeDaStampare(Connection& db, const DatiOrdine& d, bool soloDaEvadere) {
    if (!soloDaEvadere) return righeStampa(db, d.righe, d.testata, d.vistaDettagli);
    if (!d.vistaDettagli) {
        const RowSet memorizzate = ordini::leggiRighe(db, d.id(), true, {int(ordini::DaEvadere)});
        return righeStampa(db, memorizzate, d.testata, true);
    }
    RowSet stampa = righeStampa(db, d.righe, d.testata, true);
    // Rows are removed from the last to the first, since a deletion moves the later rows up: if
    // rows 1 and 2 must go, deleting 1 first would turn 2 into 1 and the loop would step over it.
    // A null state is tested before the number so that it is not taken for state 0.
    for (int r = stampa.rowCount() - 1; r >= 0; --r)
        if (stampa.value(r, "stato_riga").isNull() || stampa.at(r, "stato_riga").asInteger() != ordini::DaEvadere)
            stampa.deleteRow(r);
    stampa.commitUpdates();
    return stampa;
}

QString ruolo(Connection& db, const QString& relatore) {
    const bool responsabile = db.scalar<bool>(
        "SELECT EXISTS (SELECT 1 FROM utenti_software u"
        " JOIN operatori_x_profili_professionali o ON o.id_operatore = u.id_operatore"
        " JOIN profili_professionali p ON p.codice_profilo_professionale = o.codice_profilo_professionale"
        " WHERE u.nome_utente = :relatore AND p.descrizione_profilo = :profilo)",
        {{"relatore", relatore}, {"profilo", RuoloResponsabile}});
    return responsabile ? RuoloResponsabile : RuoloSegreteria;
}

DatiStampa datiStampa(Connection& db, const DatiOrdine& d, bool soloDaEvadere) {
    DatiStampa s;
    const RowSet& t = d.testata;
    s.righe = righeDaStampare(db, d, soloDaEvadere);
    s.clienti = db.query("SELECT c.*, i.indirizzo, i.cap, i.citta, i.provincia, i.stato, i.telefono, i.fax"
                         " FROM clienti_fornitori c"
                         " LEFT JOIN clienti_fornitori_indirizzi i ON i.codice_soggetto = c.codice_soggetto"
                         "  AND i.flag_indirizzo_fiscale"
                         " WHERE c.codice_soggetto = :codice ORDER BY i.seriale_indirizzi LIMIT 1",
                         {{"codice", testoTestata(t, "codice_soggetto")}});
    s.corrieri = db.query("SELECT * FROM vettori ORDER BY nome_vettore");
    // A null serial matches no address, as a comparison with NULL is not true in SQL. The left
    // join still returns the subject's code and name, with empty address columns.
    s.destinazione = db.query(
        "SELECT c.codice_soggetto, c.nome_soggetto, i.indirizzo, i.cap, i.citta"
        " FROM clienti_fornitori c"
        " LEFT JOIN clienti_fornitori_indirizzi i ON i.codice_soggetto = c.codice_soggetto"
        "  AND i.seriale_indirizzi = :seriale"
        " WHERE c.codice_soggetto = :codice",
        {{"codice", testoTestata(t, "codice_soggetto_destinazione")},
         {"seriale", t.isEmpty() ? QVariant() : t.value(0, "seriale_indirizzo_destinazione")}});
    const QString corriere =
        db.scalar<QString>("SELECT coalesce((SELECT nome_vettore FROM vettori WHERE codice_vettore = :codice), '')",
                           {{"codice", testoTestata(t, "codice_vettore")}});
    // The total is calculated from d.righe, not from the print rows, so filtering the open lines
    // does not change it. A missing carrier is passed as one blank, not as an empty string.
    s.variabili = {
        {"ruolo", ruolo(db, testoTestata(t, "relatore_ordine"))},
        {"ragSociale", testoTestata(t, "nome_soggetto")},
        {"relatore", testoTestata(t, "nome_completo_relatore")},
        {"totale", QVariant::fromValue(ordini::totaleOrdine(d.righe))},
        {"descrizione", testoSemplice(db, testoTestata(t, "descrizione"))},
        {"note", testoSemplice(db, testoTestata(t, "note"))},
        {"corriere", corriere.isEmpty() ? QStringLiteral(" ") : corriere},
    };
    return s;
}

// ---- "Conferma x e-mail" ---------------------------------------------------------------

QString nomeAllegato(const QVariant& idOrdine) { return "Ordine_n" + Campo(idOrdine).asString() + ".pdf"; }

Email emailConferma(Connection& db, const RowSet& testata) {
    Email e;
    // The replacement of the <columns> takes its values from a row set placed on its first row.
    // The header is const, so a copy is positioned instead.
    RowSet t = testata;
    t.first();
    auto configurato = [&](const QString& chiave) {
        QString valore = db.scalar<QString>(
            "SELECT coalesce((SELECT value FROM sys_config_kanvatra WHERE categoria = :categoria"
            " AND sub_categoria = 'EMAIL' AND key = :chiave), '')",
            {{"categoria", CategoriaEmail}, {"chiave", chiave}});
        KvaDBUtils::SostituisciCampiQuery(valore, t);
        return valore;
    };
    e.corpo = configurato(QStringLiteral("TESTO"));
    e.oggetto = configurato(QStringLiteral("OGGETTO"));
    // Unlike subject and body, the copy address is taken from the configuration without replacing
    // columns.
    e.copia = db.scalar<QString>("SELECT coalesce((SELECT value FROM sys_config_kanvatra WHERE categoria = :categoria"
                                 " AND sub_categoria = 'EMAIL' AND key = 'CC'), '')",
                                 {{"categoria", CategoriaEmail}});

    const QString cliente = testoTestata(testata, "codice_soggetto");
    const RowSet contatto = db.query("SELECT contatto, email FROM clienti_fornitori_contatti"
                                     " WHERE codice_soggetto = :codice AND contatto = :contatto"
                                     " ORDER BY seriale_indirizzi NULLS FIRST LIMIT 1",
                                     {{"codice", cliente}, {"contatto", testoTestata(testata, "referente")}});
    if (!contatto.isEmpty()) {
        QString email = contatto.at(0, "email").asString().trimmed();
        // The prefix is seven characters long, which is what mid(7) cuts off; the second trim
        // removes blanks that followed it.
        if (email.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) email = email.mid(7).trimmed();
        e.a = {contatto.at(0, "contatto").asString(), email};
    } else {
        const RowSet c = db.query("SELECT nome_soggetto, email FROM clienti_fornitori WHERE codice_soggetto = :codice",
                                  {{"codice", cliente}});
        if (!c.isEmpty()) e.a = {c.at(0, "nome_soggetto").asString(), c.at(0, "email").asString().trimmed()};
    }
    // By user name: two users may share a shown name.
    const RowSet u = db.query("SELECT nome_utente, nome_completo, e_mail FROM utenti_software"
                              " WHERE nome_utente = :relatore",
                              {{"relatore", testoTestata(testata, "relatore_ordine")}});
    if (!u.isEmpty()) {
        const QString nome = u.at(0, "nome_completo").asString();
        e.da = {nome.isEmpty() ? u.at(0, "nome_utente").asString() : nome, u.at(0, "e_mail").asString().trimmed()};
    }
    e.allegato = nomeAllegato(testata.isEmpty() ? QVariant() : testata.value(0, "id_ordine_cliente"));
    return e;
}

}  // namespace stampaOrdini
