/*
 * Turns barcode readings into picks of a picking list and gathers those picks into packings.
 * RegistraLettura splits a reading into kind and code, and one handler per kind looks the code up
 * and inserts a pick whose id_packing is NULL. That NULL marks the pick as free: CreaPacking
 * claims the free picks of a list, copies them into packing rows and writes the stock movements,
 * and EliminaPacking undoes this and frees them again. Batch files take the same road:
 * LeggiRigheFile cuts the text into lines, ElaboraRigaFile sorts them by prefix, and the line
 * handlers rebuild a barcode for RegistraLettura.
 */
#include "shipping/picking/LetturePicking.h"

#include "db/Connection.h"
#include "db/Errors.h"
#include "shared_units/KvaDBUtils.h"
#include "shipping/ddt/MovimentiSpedizione.h"
#include "shipping/packing/Packing.h"

#include <QFile>
#include <algorithm>
#include <QLocale>
#include <array>

namespace picking {

namespace {

const QString letturaCausale = QStringLiteral("800");

// A NULL column becomes an invalid QVariant, which is bound as NULL again when the value is
// written to another table.
QVariant letturaNullabile(const Campo& c) { return c.isNull() ? QVariant() : c.value(); }

// Spaces around the number are accepted and leading zeros vanish, so " 0012 " gives 12. Empty
// text, or a number beyond the range of int, throws like any other text that is not a number.
int letturaIntero(const QString& testo) {
    bool ok = false;
    const int n = testo.trimmed().toInt(&ok);
    if (!ok) throw EKvaError("'" + Estratto(testo) + "' non è un numero intero valido");
    return n;
}

// Every kind of reading ends here. The pick is dated by the server and starts with id_packing
// NULL, which is what CreaPacking looks for when it collects the picks of a list.
void letturaInserisciPrelievo(Connection& db, int idPicking, const QVariant& articolo, const QVariant& revisione,
                              const QVariant& lotto, const QVariant& sn, const Decimal& quantita,
                              const QString& magazzino) {
    db.exec("INSERT INTO prelievi_x_picking_list (id_picking_list, codice_articolo, revisione_articolo,"
            " id_lotto_materiale, sn, quantita_da_prelevare, data_ora_prelievo, codice_magazzino, id_packing)"
            " VALUES (:picking, :articolo, :revisione, :lotto, :sn, :quantita, now(), :magazzino, NULL)",
            {{"picking", idPicking},
             {"articolo", articolo},
             {"revisione", revisione},
             {"lotto", lotto},
             {"sn", sn},
             {"quantita", QVariant::fromValue(quantita)},
             {"magazzino", magazzino}});
}

// The reading names only the lot; article and revision are taken from the lot's own row, while
// quantity and warehouse come from the caller.
void letturaLotto(Connection& db, int idPicking, const QString& codice, const QString& magazzino,
                  const Decimal& quantita) {
    const int idLotto = letturaIntero(codice);
    const RowSet r = db.query("SELECT codice_articolo, revisione_articolo FROM lotti_materiale"
                              " WHERE id_lotto_materiale = :lotto",
                              {{"lotto", idLotto}});
    if (r.isEmpty()) throw EKvaError("Il lotto " + QString::number(idLotto) + " non esiste");
    const Campo revisione = r.at(0, "revisione_articolo");
    // A lot revision of -1 is stored on the pick as NULL, the same as a missing one. The NULL test
    // stands first so that asInteger is read only from a real value.
    const QVariant rev = revisione.isNull() || revisione.asInteger() == -1 ? QVariant() : revisione.value();
    letturaInserisciPrelievo(db, idPicking, r.value(0, "codice_articolo"), rev, idLotto, QVariant(), quantita,
                             magazzino);
}

// The first four characters are the label code and the rest is the serial number: "ABCD0012" gives
// label "ABCD" and number 12. A code of four characters or fewer leaves no number, so
// letturaIntero throws. The quantity is the serial's quantita_per_etichetta, which is why this
// handler takes none from the caller.
void letturaSeriale(Connection& db, int idPicking, const QString& codice, const QString& magazzino) {
    const QString etichetta = codice.left(4);
    const int numero = letturaIntero(codice.mid(4));
    // The join on articoli makes a serial whose article is missing count as not found. If several
    // articles share the label and number, the ordering makes the choice repeatable: the first
    // article code wins.
    const RowSet r = db.query("SELECT s.codice_articolo, s.revisione_articolo, s.sn, s.quantita_per_etichetta"
                              " FROM sn s JOIN articoli a ON a.codice_articolo = s.codice_articolo"
                              " WHERE s.codice_etichetta = :etichetta AND s.sn = :sn"
                              " ORDER BY s.codice_articolo LIMIT 1",
                              {{"etichetta", etichetta}, {"sn", numero}});
    if (r.isEmpty())
        throw EKvaError("Il numero di serie " + QString::number(numero) + " con etichetta " + etichetta +
                        " non esiste");
    letturaInserisciPrelievo(db, idPicking, r.value(0, "codice_articolo"),
                             letturaNullabile(r.at(0, "revisione_articolo")), QVariant(), r.value(0, "sn"),
                             r.at(0, "quantita_per_etichetta").asDecimal(), magazzino);
}

// An article code says nothing about the revision, so it is derived from the article's class: 0
// when the class has genera_distinta, NULL otherwise. The LEFT JOIN keeps articles without a
// class, which then count as false.
void letturaArticolo(Connection& db, int idPicking, const QString& codice, const QString& magazzino,
                     const Decimal& quantita) {
    const RowSet r = db.query("SELECT coalesce(c.genera_distinta, false) AS genera_distinta FROM articoli a"
                              " LEFT JOIN classi_articolo c ON c.codice_classe_articolo = a.codice_classe_articolo"
                              " WHERE a.codice_articolo = :articolo",
                              {{"articolo", codice}});
    if (r.isEmpty()) throw EKvaError("L'articolo " + Estratto(codice) + " non esiste");
    const QVariant revisione = r.at(0, "genera_distinta").asBoolean() ? QVariant(0) : QVariant();
    letturaInserisciPrelievo(db, idPicking, codice, revisione, QVariant(), QVariant(), quantita, magazzino);
}

}  // namespace

void RegistraLettura(Connection& db, int idPicking, const QString& barcode, const QString& magazzino,
                     const Decimal& quantita) {
    // ContestoFilePrelievi starts with idPicking 0, so a batch line handled before a list has been
    // set is refused here, before anything is looked up.
    if (idPicking <= 0) throw EKvaError(QStringLiteral("Picking non presente"));
    const QString tipo = barcode.left(2);
    const QString codice = barcode.mid(2);
    UnitOfWork uow(db);
    // The kinds are compared with their case, so "lt" is not a lot. The handlers report failure by
    // throwing, so the commit below is reached only when they have returned normally.
    if (tipo == "LT") letturaLotto(db, idPicking, codice, magazzino, quantita);
    else if (tipo == "SN") letturaSeriale(db, idPicking, codice, magazzino);
    else if (tipo == "AR") letturaArticolo(db, idPicking, codice, magazzino, quantita);
    uow.commit();
}

// ---- packings ----------------------------------------------------------------------------

namespace {

struct PackingOrdine {
    QVariant serialeIndirizzi;
    QVariant causale;
};

// Supplies the destination and causal for the new packing's header. Either may be NULL in the
// order and stays NULL in the packing; a missing order, however, stops CreaPacking before it has
// written anything.
PackingOrdine packingOrdineFocalizzato(Connection& db, std::optional<int> idOrdine) {
    if (!idOrdine) throw EKvaError(QStringLiteral("Errore: la riga selezionata non ha un ordine cliente"));
    const RowSet r = db.query("SELECT seriale_indirizzo_destinazione, codice_causale FROM ordini_clienti"
                              " WHERE id_ordine_cliente = :ordine",
                              {{"ordine", *idOrdine}});
    if (r.isEmpty()) throw EKvaError("Errore: l'ordine cliente " + QString::number(*idOrdine) + " non esiste");
    return {letturaNullabile(r.at(0, "seriale_indirizzo_destinazione")), letturaNullabile(r.at(0, "codice_causale"))};
}

// The movements of one side of the packing: every pick whose article exists, under one header.
// A pick entered by its lot alone is the lot's article, here and in the packing's rows.
void packingScriviMovimenti(Connection& db, int idPacking, const QString& magazzinoAttesa, bool uscita) {
    // Drawn once per call, so all the rows of one side share the number, and the other side draws
    // again.
    const int testata = KvaDBUtils::GetNextIdMovimento(db);
    // A pick of 5 from warehouse A becomes -5 in A on the outgoing side and +5 in magazzinoAttesa
    // on the incoming one; a NULL quantity counts as 0. The movement carries the pick's own time
    // instead of now(), because deleting a single pick later finds its movements by that time. The
    // revision comes from the article's class, not from the pick.
    db.exec("INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora, codice_causale,"
            " codice_magazzino, quantita_movimento, id_movimento_interno, id_lotto_materiale, sn,"
            " codice_soggetto, id_packing)"
            " SELECT a.codice_articolo, CASE WHEN coalesce(c.genera_distinta, false) THEN 0 END,"
            " p.data_ora_prelievo, :causale,"
            " CASE WHEN :uscita THEN p.codice_magazzino ELSE CAST(:attesa AS text) END,"
            " CASE WHEN :uscita THEN -coalesce(p.quantita_da_prelevare, 0)"
            " ELSE coalesce(p.quantita_da_prelevare, 0) END,"
            " :testata, p.id_lotto_materiale, p.sn, k.codice_soggetto, p.id_packing"
            " FROM prelievi_x_picking_list p JOIN packing k ON k.id_packing = p.id_packing"
            " LEFT JOIN lotti_materiale l ON l.id_lotto_materiale = p.id_lotto_materiale"
            " JOIN articoli a ON a.codice_articolo = coalesce(p.codice_articolo, l.codice_articolo)"
            " LEFT JOIN classi_articolo c ON c.codice_classe_articolo = a.codice_classe_articolo"
            " WHERE p.id_packing = :packing ORDER BY p.data_ora_prelievo, p.codice_articolo",
            {{"causale", letturaCausale},
             {"uscita", uscita},
             {"attesa", magazzinoAttesa},
             {"testata", testata},
             {"packing", idPacking}});
}

// Uses the same article joins as packingScriviMovimenti, so it is true just when that insert would
// produce rows. Change the joins in both places together.
bool packingHaMerceDaMuovere(Connection& db, int idPacking) {
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM prelievi_x_picking_list p"
                           " LEFT JOIN lotti_materiale l ON l.id_lotto_materiale = p.id_lotto_materiale"
                           " JOIN articoli a ON a.codice_articolo = coalesce(p.codice_articolo, l.codice_articolo)"
                           " WHERE p.id_packing = :packing)",
                           {{"packing", idPacking}});
}

}  // namespace

// The order of the steps matters: the header is inserted first, then the free picks are stamped
// with its id, and only then can the rows and movements be selected by that id.
int CreaPacking(Connection& db, int idPicking, std::optional<int> idOrdineRigaFocalizzata,
                const QString& codiceSoggetto) {
    UnitOfWork uow(db);
    const PackingOrdine ordine = packingOrdineFocalizzato(db, idOrdineRigaFocalizzata);
    const int id = KvaDBUtils::GetNextId(db, "id_packing", 0).toInt();
    db.exec("INSERT INTO packing (id_packing, data_ora_creazione, data_ora_consegna, id_ddt_uscita,"
            " codice_soggetto, seriale_indirizzi, precarico_causale)"
            " VALUES (:packing, now(), NULL, NULL, :soggetto, :seriale, :causale)",
            {{"packing", id},
             {"soggetto", codiceSoggetto.isEmpty() ? QVariant() : QVariant(codiceSoggetto)},
             {"seriale", ordine.serialeIndirizzi},
             {"causale", ordine.causale}});
    // The NULL test leaves alone the picks that an earlier packing of the same list has already
    // taken.
    db.exec("UPDATE prelievi_x_picking_list SET id_packing = :packing"
            " WHERE id_picking_list = :picking AND id_packing IS NULL",
            {{"packing", id}, {"picking", idPicking}});
    // The LEFT JOIN keeps picks that have no lot. A pick whose article is not in articoli still
    // gets its row here, although it gets no movement.
    db.exec("INSERT INTO packing_righe (id_packing, codice_articolo, revisione_articolo, id_lotto_materiale, sn,"
            " quantita_prelevata, id_picking_list)"
            " SELECT p.id_packing, coalesce(p.codice_articolo, l.codice_articolo), p.revisione_articolo,"
            " p.id_lotto_materiale, p.sn, p.quantita_da_prelevare, p.id_picking_list"
            " FROM prelievi_x_picking_list p"
            " LEFT JOIN lotti_materiale l ON l.id_lotto_materiale = p.id_lotto_materiale"
            " WHERE p.id_packing = :packing ORDER BY p.data_ora_prelievo, p.codice_articolo",
            {{"packing", id}});
    // The awaiting-shipment warehouse is looked up only when there are goods to move, so an empty
    // packing does not depend on it.
    if (packingHaMerceDaMuovere(db, id)) {
        const QString attesa = movimenti_spedizione::MagazzinoAttesaSpedizione(db);
        packingScriviMovimenti(db, id, attesa, true);
        packingScriviMovimenti(db, id, attesa, false);
    }
    uow.commit();
    return id;
}

bool PackingSpedite(Connection& db, const QVariantList& packing) {
    // With no packing there is nothing to ask the server; the callers that pass the packings of
    // unpacked picks rely on this.
    if (packing.isEmpty()) return false;
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM packing k WHERE k.id_packing = ANY(CAST(:p AS integer[]))"
                           " AND (k.id_ddt_uscita IS NOT NULL OR EXISTS (SELECT 1 FROM movimenti_magazzino m"
                           " WHERE m.id_packing = k.id_packing AND m.id_ddt_uscita IS NOT NULL)))",
                           {{"p", packing}});
}

bool PackingSpedita(Connection& db, int idPacking) { return PackingSpedite(db, {idPacking}); }

// The list is taken by value because it is sorted here. With a fixed numeric order, {7, 3} and {3,
// 7} both lock 3 first, so two commands sharing packings cannot each hold one and wait for the
// other.
void BloccaPacking(Connection& db, QVariantList packing) {
    std::sort(packing.begin(), packing.end(), [](const QVariant& a, const QVariant& b) { return a.toInt() < b.toInt(); });
    for (const QVariant& id : packing) packing::TipoPacking.bloccaSenzaCopia(db, id);
}

void EliminaPacking(Connection& db, int idPacking) {
    UnitOfWork uow(db);
    // The lock must come before the shipped test; otherwise a shipment could be committed between
    // the test and the deletes.
    BloccaPacking(db, {idPacking});
    if (PackingSpedita(db, idPacking))
        throw EKvaError("La Packing " + QString::number(idPacking) + " è stata spedita");
    const Params p{{"packing", idPacking}};
    db.exec("DELETE FROM movimenti_magazzino WHERE id_packing = :packing", p);
    // The picks survive their packing: with id_packing NULL again, the next CreaPacking for the
    // list takes them up.
    db.exec("UPDATE prelievi_x_picking_list SET id_packing = NULL WHERE id_packing = :packing", p);
    db.exec("DELETE FROM packing_righe WHERE id_packing = :packing", p);
    db.exec("DELETE FROM packing WHERE id_packing = :packing", p);
    uow.commit();
}

// ---- batch files --------------------------------------------------------------------------

QString Estratto(const QString& testo) {
    // A text of 80 characters comes back whole; one of 81 gives its first 80 followed by the
    // ellipsis.
    return testo.size() <= MassimoEstratto ? testo : testo.left(MassimoEstratto) + QStringLiteral("…");
}

// The other of the two usual separators is refused instead of being read as a thousands mark: with
// ',' the text "12,5" becomes "12.5" and parses, while "1.234,5" throws. The replacement changes
// the working copy only, so the message quotes the text as it was given.
Decimal NumeroDaTesto(const QString& testo, QChar separatore) {
    QString t = testo.trimmed();
    const QChar altro = separatore == u'.' ? u',' : u'.';
    Decimal d;
    if (t.contains(altro) || !Decimal::tryParse(t.replace(separatore, u'.'), d))
        throw EKvaError("'" + Estratto(testo) + "' non è un numero valido");
    return d;
}

namespace {

struct FileRiga {
    QString codice;      // the barcode without its two-letter kind
    Decimal quantita;
    QString magazzino;   // everything after the second ";"
};

// "LT125;3;MAG" has its separators at 5 and 7, giving code "125", quantity 3 and warehouse "MAG".
// The callers have already matched a two-letter kind, so the first ";" is at 2 or later and the
// length primo - 2 is never negative; a negative length would make mid take the rest of the line.
FileRiga fileScomponi(const QString& riga, QChar separatore) {
    const qsizetype primo = riga.indexOf(u';');
    const qsizetype secondo = primo < 0 ? -1 : riga.indexOf(u';', primo + 1);
    if (secondo < 0) throw EKvaError("Riga non valida: " + Estratto(riga));
    return {riga.mid(2, primo - 2), NumeroDaTesto(riga.mid(primo + 1, secondo - primo - 1), separatore),
            riga.mid(secondo + 1)};
}

// Serial and lot lines write quantities with the program locale's decimal point, whereas article
// lines use a fixed '.'. The same "1,5" can therefore pass on a lot line and fail on an article
// line.
QChar fileSeparatoreProgramma() {
    const QString s = QLocale().decimalPoint();
    return s.isEmpty() ? QChar(u'.') : s.at(0);
}

// Stricter than letturaLotto: the lot's article must exist as well, or the lot is reported as
// missing.
bool fileLottoEsiste(Connection& db, int idLotto) {
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM lotti_materiale l"
                           " JOIN articoli a ON a.codice_articolo = l.codice_articolo"
                           " WHERE l.id_lotto_materiale = :lotto)",
                           {{"lotto", idLotto}});
}

void fileRigaSeriale(Connection& db, const QString& riga, const ContestoFilePrelievi& c) {
    const FileRiga f = fileScomponi(riga, fileSeparatoreProgramma());
    // The number is checked and rewritten without padding, so "ABCD0012" is passed on as
    // "SNABCD12".
    const int numero = letturaIntero(f.codice.mid(4));
    RegistraLettura(db, c.idPicking, "SN" + f.codice.left(4) + QString::number(numero), f.magazzino, f.quantita);
}

// A lot that does not exist stops the line with its own message.
void fileRigaLotto(Connection& db, const QString& riga, const ContestoFilePrelievi& c) {
    const FileRiga f = fileScomponi(riga, fileSeparatoreProgramma());
    const int idLotto = letturaIntero(f.codice);
    if (!fileLottoEsiste(db, idLotto)) {
        // This message goes straight to the callback, without the "Errore : " that ElaboraRigaFile
        // puts before the errors it catches.
        if (c.errore) c.errore("Il lotto " + QString::number(idLotto) + " non esiste");
        return;
    }
    RegistraLettura(db, c.idPicking, "LT" + QString::number(idLotto), f.magazzino, f.quantita);
}

void fileRigaArticolo(Connection& db, const QString& riga, const ContestoFilePrelievi& c) {
    const FileRiga f = fileScomponi(riga, u'.');
    QString codice = f.codice;
    const qsizetype dollaro = codice.indexOf(u'$');
    if (dollaro >= 0) {
        // What follows a '$' has to be an integer but is not kept: "100$2" is recorded as article
        // "100", while "100$x" throws.
        letturaIntero(codice.mid(dollaro + 1));
        codice.truncate(dollaro);
    }
    if (!db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM articoli WHERE codice_articolo = :articolo)",
                         {{"articolo", codice}}))
        throw EKvaError("L'articolo " + Estratto(codice) + " non esiste");
    RegistraLettura(db, c.idPicking, "AR" + codice, f.magazzino, f.quantita);
}

}  // namespace

// Errors are caught line by line, so a bad line does not stop the ones after it. Each reading has
// its own unit of work, so the lines recorded before a failure stay recorded.
void ElaboraRigaFile(Connection& db, const QString& riga, const ContestoFilePrelievi& c) {
    try {
        // The whole line must be exactly this word. The callback runs at the line's place in the
        // file, after the readings above it have been recorded.
        if (riga == QLatin1String("PACKING")) {
            if (c.creaPacking) c.creaPacking();
            return;
        }
        const QString tipo = riga.left(2);
        if (tipo == "SN") fileRigaSeriale(db, riga, c);
        else if (tipo == "LT") fileRigaLotto(db, riga, c);
        else if (tipo == "AR") fileRigaArticolo(db, riga, c);
    } catch (const EKvaError& e) {
        if (c.errore) c.errore("Errore : " + e.messaggio());
    } catch (const EAnnullaSilenzioso& e) {
        if (c.errore) c.errore("Errore : " + QString::fromUtf8(e.what()));
    }
}

void ElaboraFilePrelievi(Connection& db, const QString& percorso, const ContestoFilePrelievi& c) {
    QFile file(percorso);
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (c.errore) c.errore("Errore : " + file.errorString());
        return;
    }
    LeggiRigheFile(
        file, [&](const QString& riga) { ElaboraRigaFile(db, riga, c); },
        [&](const QString& messaggio) {
            if (c.errore) c.errore(messaggio);
        });
    // A read error ends the loop in LeggiRigheFile just as the end of the file does, so the file's
    // error state is what tells them apart.
    if (file.error() != QFileDevice::NoError && c.errore) c.errore("Errore : " + file.errorString());
}

namespace {

QByteArray fileSenzaFineRiga(QByteArray riga) {
    // The "\n" has to go first, or the "\r" before it would not be at the end: "abc\r\n" becomes
    // "abc".
    if (riga.endsWith('\n')) riga.chop(1);
    if (riga.endsWith('\r')) riga.chop(1);
    return riga;
}

// The rest of a line too long to hold, read in pieces and dropped.
void fileSaltaRiga(QIODevice& testo) {
    std::array<char, MassimoRigaFile> pezzo;
    // Stops at the line's own "\n", so the next read starts on the following line; the end of the
    // data or an error also ends it.
    for (qint64 letti; (letti = testo.readLine(pezzo.data(), qint64(pezzo.size()))) > 0;)
        if (pezzo[size_t(letti - 1)] == '\n') return;
}

}  // namespace

void LeggiRigheFile(QIODevice& testo, const std::function<void(const QString&)>& riga,
                    const std::function<void(const QString&)>& errore) {
    // Room for the longest line with its "\r\n" and one byte more, which tells a
    // longer one; readLine keeps the last byte for its terminator.
    QByteArray letta(MassimoRigaFile + 4, Qt::Uninitialized);
    for (int numero = 1;; ++numero) {
        const qint64 letti = testo.readLine(letta.data(), letta.size());
        // An empty line still reads as its "\n", one byte, and is passed on as an empty text; only
        // the end of the data or an error gives 0 or less.
        if (letti <= 0) return;
        // The last line may have no "\n", so reaching the end of the data also makes a line whole.
        const bool intera = letta[letti - 1] == '\n' || testo.atEnd();
        QByteArray linea = fileSenzaFineRiga(letta.left(letti));
        // Left in place, the mark would sit before the two-letter kind and the first line would
        // match none of them.
        if (numero == 1 && linea.startsWith("\xEF\xBB\xBF")) linea.remove(0, 3);
        if (intera && linea.size() <= MassimoRigaFile) {
            riga(QString::fromUtf8(linea));
            continue;
        }
        // A line of 4097 bytes with its "\r\n" just fits the buffer: too long, yet already read to
        // its end. Skipping then would swallow the next line, hence the test.
        if (!intera) fileSaltaRiga(testo);
        // A UTF-8 character takes at most four bytes, so 320 bytes are enough for the 80
        // characters that Estratto keeps.
        errore("Errore : la riga " + QString::number(numero) + " è troppo lunga (più di " +
               QString::number(MassimoRigaFile) + " caratteri) ed è stata ignorata: " +
               Estratto(QString::fromUtf8(linea.left(MassimoEstratto * 4))));
    }
}

}  // namespace picking
