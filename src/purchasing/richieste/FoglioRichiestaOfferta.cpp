/*
 * Fills the workbook template with a request for quotation and brings the supplier's answers back
 * from the returned file. On the way back the caller chains three steps: leggiRighe turns the file
 * into raw rows, interpreta turns these into typed answers or throws, and applica puts the answers
 * on the request's lines in memory. The .xlsx and the .xls reader build the same map, from sheet
 * row to the values of columns A to H, so what follows does not depend on the format. The steps
 * share no state beyond what they are passed, and storing the changed lines is left to the caller.
 */
#include "purchasing/richieste/FoglioRichiestaOfferta.h"
#include "core/querybuilder/EsportazioneXlsx.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <freexl.h>
#include <cstdio>
#include <map>

namespace foglio_richiesta_offerta {

namespace {

// A dataset of the template's header rows must hold one row, or the rows
// below it would move up (an empty dataset's row is removed).
RowSet frUnaRiga(RowSet righe) {
    if (righe.isEmpty()) {
        righe.appendRow();
        righe.commitUpdates();
    }
    return righe;
}

// LEFT JOIN ... ON true keeps the company when it has no fiscal address; the address fields are
// then null. With several fiscal addresses the lowest seriale_indirizzi wins.
RowSet frAzienda(Connection& db) {
    return frUnaRiga(db.query(
        "SELECT cf.*, ind.indirizzo, ind.cap, ind.citta, ind.provincia, ind.telefono, ind.fax"
        "  FROM parametri_aziendali p JOIN clienti_fornitori cf ON cf.codice_soggetto = p.codice_soggetto"
        "  LEFT JOIN LATERAL (SELECT * FROM clienti_fornitori_indirizzi x"
        "        WHERE x.codice_soggetto = cf.codice_soggetto AND x.flag_indirizzo_fiscale"
        "        ORDER BY x.seriale_indirizzi LIMIT 1) ind ON true LIMIT 1"));
}

// Splits a cell reference into a column index from 0 and the sheet's row from 1, reading the
// letters as base 26 digits from A = 1: "B12" gives 1 and row 12, "AA5" gives 1 * 26 + 1 - 1 = 26
// and row 5. An empty reference gives -1 and row 0, which frCelleXlsx filters out.
int frColonna(QStringView riferimento, int& riga) {
    int colonna = 0, i = 0;
    for (; i < riferimento.size() && riferimento[i].isLetter(); ++i)
        colonna = colonna * 26 + (riferimento[i].toUpper().unicode() - 'A' + 1);
    riga = riferimento.mid(i).toInt();
    return colonna - 1;
}

// The path inside the archive of the workbook's first sheet.
QString frPrimoFoglio(esportazionexlsx::ArchivioLetto& archivio) {
    // The sheet names its part only through a relationship id, resolved below in the .rels part.
    // Attribute names are compared without their namespace prefix, so "r:id" matches and "sheetId"
    // does not.
    QString id;
    QXmlStreamReader w(archivio.voce("xl/workbook.xml"));
    while (id.isEmpty() && !w.atEnd())
        if (w.readNext() == QXmlStreamReader::StartElement && w.name() == QLatin1String("sheet"))
            for (const QXmlStreamAttribute& a : w.attributes())
                if (a.name() == QLatin1String("id")) id = a.value().toString();
    QXmlStreamReader r(archivio.voce("xl/_rels/workbook.xml.rels"));
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("Relationship") &&
            r.attributes().value("Id") == id) {
            // A target starting with "/" counts from the archive's root, any other from "xl/":
            // "worksheets/sheet2.xml" becomes "xl/worksheets/sheet2.xml".
            const QString destinazione = r.attributes().value("Target").toString();
            return destinazione.startsWith('/') ? destinazione.mid(1) : "xl/" + destinazione;
        }
    return QStringLiteral("xl/worksheets/sheet1.xml");
}

[[noreturn]] void frTroppoGrande(int massimo, const char* cosa) {
    throw EKvaError(MessaggioFoglioTroppoGrande.arg(massimo).arg(QLatin1String(cosa)));
}

// Cells refer to these texts by position, so each "si" gets an entry even when it has no text;
// skipping one would shift those after it. A text formatted in pieces has several "t" elements,
// which are joined: "Vi" and "te" give "Vite".
QStringList frStringheCondivise(const QByteArray& xml) {
    QStringList stringhe;
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("si")) {
            if (stringhe.size() >= MassimoTestiFoglio) frTroppoGrande(MassimoTestiFoglio, "testi");
            stringhe << QString();
        } else if (x.isStartElement() && x.name() == QLatin1String("t") && !stringhe.isEmpty())
            stringhe.last() += x.readElementText();
    }
    return stringhe;
}

// A cell by its type attribute: shared and inline strings, booleans ("1"
// and "0"), errors, numbers (no type or "n"); a number that does not read,
// and an ISO date ("d"), stay text, so that a numeric column refuses them.
QVariant frValoreXlsx(const QString& tipo, const QString& testo, const QStringList& condivise) {
    // The cell holds an index from 0: "3" is the fourth shared text. An index past the list gives
    // an empty string.
    if (tipo == QLatin1String("s")) return condivise.value(testo.toInt());
    if (tipo == QLatin1String("str") || tipo == QLatin1String("inlineStr") || tipo == QLatin1String("d"))
        return testo;
    // Tested after the text types, so an empty inline string stays a string while an empty cell of
    // another type becomes null.
    if (testo.isEmpty()) return {};
    if (tipo == QLatin1String("b")) return testo.trimmed() == QLatin1String("1");
    if (tipo == QLatin1String("e")) return QVariant::fromValue(ErroreCella{testo});
    bool ok = false;
    const double numero = testo.toDouble(&ok);
    return ok ? QVariant(numero) : QVariant(testo);
}

std::map<int, std::array<QVariant, 8>> frCelleXlsx(const QString& file) {
    // Only the parts read are inflated: a workbook's pictures and other sheets
    // cost nothing.
    esportazionexlsx::ArchivioLetto archivio(file);
    const QStringList condivise = frStringheCondivise(archivio.voce("xl/sharedStrings.xml"));
    std::map<int, std::array<QVariant, 8>> celle;
    QXmlStreamReader x(archivio.voce(frPrimoFoglio(archivio)));
    // The state of the cell being read: set at its start tag, filled by the elements inside it,
    // used at its end tag. Of a formula cell only the stored result in "v" is taken.
    int riga = 0, colonna = -1;
    QString tipo, testo;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("c")) {
            colonna = frColonna(x.attributes().value("r"), riga);
            tipo = x.attributes().value("t").toString();
            testo.clear();
        } else if (x.isStartElement() && (x.name() == QLatin1String("v") || x.name() == QLatin1String("t"))) {
            testo += x.readElementText();
        } else if (x.isEndElement() && x.name() == QLatin1String("c") && colonna >= 0 && colonna < 8 &&
                   riga >= PrimaRigaDati) {
            // Counts distinct rows, and only when a new one would be added: the 20000th row is
            // accepted, the 20001st throws, and more cells of a row already held pass.
            if (celle.size() >= size_t(MassimoRigheFoglio) && !celle.count(riga))
                frTroppoGrande(MassimoRigheFoglio, "righe");
            celle[riga][size_t(colonna)] = frValoreXlsx(tipo, testo, condivise);
        }
    }
    // atEnd() is also true after an XML error, so without this test a damaged sheet would pass for
    // a shorter one.
    if (x.hasError()) throw EKvaError("Errore: foglio elettronico non leggibile: " + x.errorString());
    return celle;
}

std::map<int, std::array<QVariant, 8>> frCelleXls(const QString& file) {
    const void* xls = nullptr;
    if (freexl_open(QFile::encodeName(file).constData(), &xls) != FREEXL_OK) {
        // A failed open may still have set the handle, which is then released before throwing.
        if (xls) freexl_close(xls);
        throw EKvaError("Errore: foglio elettronico non leggibile: " + file);
    }
    std::map<int, std::array<QVariant, 8>> celle;
    unsigned int righe = 0;
    unsigned short colonne = 0;
    if (freexl_select_active_worksheet(xls, 0) == FREEXL_OK &&
        freexl_worksheet_dimensions(xls, &righe, &colonne) == FREEXL_OK) {
        // Judged on the sheet's declared size before a cell is read: 20012 rows pass, 20013 do
        // not. The handle is closed first because frTroppoGrande does not return.
        if (righe > unsigned(MassimoRigheFoglio + PrimaRigaDati)) {
            freexl_close(xls);
            frTroppoGrande(MassimoRigheFoglio, "righe");
        }
        // FreeXL counts rows from 0, so sheet row 12 is read at index 11; the map key adds the 1
        // back to agree with frCelleXlsx.
        for (unsigned int r = PrimaRigaDati - 1; r < righe; ++r)
            for (unsigned short c = 0; c < colonne && c < 8; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(xls, r, c, &v) != FREEXL_OK) continue;
                QVariant valore;
                // Integers are widened to double because frTesto and frNumero recognise a number
                // by that type.
                if (v.type == FREEXL_CELL_INT) valore = double(v.value.int_value);
                else if (v.type == FREEXL_CELL_DOUBLE) valore = v.value.double_value;
                else if (v.type != FREEXL_CELL_NULL && v.value.text_value) valore = QString::fromUtf8(v.value.text_value);
                celle[int(r) + 1][c] = valore;
            }
    }
    freexl_close(xls);
    return celle;
}

bool frErrore(const QVariant& v) { return v.metaType() == QMetaType::fromType<ErroreCella>(); }

// As the supplier sees the cell in his (Italian) spreadsheet program.
QString frTesto(const QVariant& v) {
    if (v.isNull()) return {};
    // A code typed as a number reaches column A as a double; applica compares the text made here
    // with the line's code.
    if (v.typeId() == QMetaType::Double) return Decimal::fromDouble(v.toDouble()).toString();
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("VERO") : QStringLiteral("FALSO");
    if (frErrore(v)) return v.value<ErroreCella>().testo;
    return v.toString();
}

// Tells three cases apart: a number; nothing, for a null or blank cell (no value, `valido` true);
// and something that is not a number (no value, `valido` false). The caller must look at `valido`
// before taking a missing value as an empty cell. Text may use a decimal comma: "12,50" is parsed
// as "12.50".
std::optional<Decimal> frNumero(const QVariant& v, bool& valido) {
    valido = true;
    if (v.isNull()) return std::nullopt;
    if (v.typeId() == QMetaType::Double) return Decimal::fromDouble(v.toDouble());
    if (v.typeId() == QMetaType::Bool || frErrore(v)) {
        valido = false;
        return std::nullopt;
    }
    const QString t = v.toString().trimmed();
    if (t.isEmpty()) return std::nullopt;
    Decimal d;
    if (Decimal::tryParse(QString(t).replace(',', '.'), d)) return d;
    valido = false;
    return std::nullopt;
}

// Column F (minimum quantity) or G (price) of a row: empty, or a number not
// below zero.
std::optional<Decimal> frQuantitaOPrezzo(const RigaFoglio& r, int colonna) {
    bool valido = true;
    const std::optional<Decimal> valore = frNumero(r.celle[size_t(colonna)], valido);
    const auto errore = [&](const QString& genere) {
        // The column letter comes from the index: 5 gives F, 6 gives G.
        return EKvaValidation("Errore: valore " + genere + " nella riga " + QString::number(r.numero) +
                              ", colonna " + QChar('A' + colonna) + ": " + frTesto(r.celle[size_t(colonna)]));
    };
    if (!valido) throw errore(QStringLiteral("non numerico"));
    if (valore && *valore < Decimal()) throw errore(QStringLiteral("negativo"));
    return valore;
}

}  // namespace

void esporta(Connection& db, const QString& modello, const RowSet& testata, const RowSet& righe,
             const QString& file) {
    const RowSet intestazione = frUnaRiga(testata);
    const RowSet azienda = frAzienda(db);
    const QString temporaneo = file + ".tmp";
    // Clears what an interrupted earlier export may have left under this name.
    QFile::remove(temporaneo);
    try {
        // `righe` goes in as it is, without frUnaRiga: a request with no lines may lose its
        // template row, the header datasets may not.
        esportazionexlsx::riempiModello(modello,
                                        {{"queryRichiestaOffertaFornitore", &intestazione},
                                         {"queryRighe", &righe},
                                         {"queryAzienda", &azienda}},
                                        {}, temporaneo);
    } catch (...) {
        QFile::remove(temporaneo);
        throw;
    }
    // std::rename replaces an existing target on POSIX systems, where QFile::rename would refuse.
    if (std::rename(QFile::encodeName(temporaneo).constData(), QFile::encodeName(file).constData()) != 0) {
        QFile::remove(temporaneo);
        throw EKvaError("Errore: impossibile scrivere il file " + file);
    }
}

std::vector<RigaFoglio> leggiRighe(const QString& file) {
    const bool xlsx = QFileInfo(file).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
    const auto celle = xlsx ? frCelleXlsx(file) : frCelleXls(file);
    std::vector<RigaFoglio> righe;
    // Walks row numbers one by one rather than the map, so a row missing from the sheet ends the
    // reading like an empty column A: with rows 12, 13 and 15 filled, 15 is not read.
    for (int r = PrimaRigaDati;; ++r) {
        const auto c = celle.find(r);
        if (c == celle.end() || frTesto(c->second[0]).isEmpty()) break;
        if (frTesto(c->second[0]).trimmed().isEmpty()) continue;
        righe.push_back({r, c->second});
    }
    return righe;
}

std::vector<Risposta> interpreta(const std::vector<RigaFoglio>& righe) {
    std::vector<Risposta> risposte;
    for (const RigaFoglio& r : righe) {
        Risposta a;
        a.riga = r.numero;
        a.codice = frTesto(r.celle[0]);
        a.marca = frTesto(r.celle[1]);
        a.qtaMinima = frQuantitaOPrezzo(r, 5);
        a.prezzo = frQuantitaOPrezzo(r, 6);
        bool valido = true;
        const std::optional<Decimal> lead = frNumero(r.celle[7], valido);
        // A lead time that is not a whole number is ignored, not refused as in F and G: 5 is
        // taken, while 5.5 differs from its integer part and leaves 0.
        if (valido && lead && Decimal(lead->toLongLong()) == *lead) a.leadTime = int(lead->toLongLong());
        risposte.push_back(a);
    }
    return risposte;
}

QStringList applica(RowSet& righe, const std::vector<Risposta>& risposte, int& cambiate) {
    QStringList messaggi;
    cambiate = 0;
    for (const Risposta& a : risposte) {
        int trovata = -1;
        // Stops at the first match: of two lines with the same code and brand, only the first
        // receives the answer.
        for (int i = 0; i < righe.rowCount() && trovata < 0; ++i)
            if (righe.at(i, "codice_articolo").asString() == a.codice && righe.at(i, "nome_marca").asString() == a.marca)
                trovata = i;
        if (trovata < 0) {
            messaggi << "Impossibile trovare l'Articolo: " + a.codice + " Marca: " + a.marca;
            continue;
        }
        // An empty cell leaves the line's value alone, whereas a price or quantity of 0 is a value
        // and is written. The answer is counted below even when it brings no value.
        if (a.prezzo) righe.setValue(trovata, "prezzo_unitario", QVariant::fromValue(*a.prezzo));
        if (a.qtaMinima) righe.setValue(trovata, "quantita_ordinabile", QVariant::fromValue(*a.qtaMinima));
        if (a.leadTime != 0) righe.setValue(trovata, "lead_time_consegna", a.leadTime);
        ++cambiate;
    }
    return messaggi;
}

}  // namespace foglio_richiesta_offerta
