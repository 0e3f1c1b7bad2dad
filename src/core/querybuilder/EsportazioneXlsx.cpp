/*
 * Writes query results to .xlsx files, either as plain sheets through scriviGenerico or by filling
 * a template workbook through riempiModello. The template path unpacks the zip into memory, reads
 * the first sheet's rows, resolves their placeholders and records in a Piano how often each row
 * repeats. The sheet's XML is then copied token by token with new rows and shifted ranges, and the
 * package is zipped again. Names are resolved while the rows are read, so an unknown one stops the
 * work before the output file is touched. ArchivioLetto and the archivio functions handle the zip
 * format for both directions.
 */
#include "core/querybuilder/EsportazioneXlsx.h"
#include "core/grid/Esportazione.h"
#include "core/grid/Formati.h"
#include "core/report/KvaReport.h"
#include "db/Errors.h"
#include "db/RowSet.h"
#include "db/Valori.h"
#include <QFile>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <array>
#include <functional>
#include <zlib.h>

namespace esportazionexlsx {

// The time has a resolution of one second: two exports of the same query to the same folder within
// one second get the same path.
QString nomeFile(const QString& cartella, const QString& nomeQuery, const QDateTime& quando) {
    return QDir(cartella).filePath(KvaReport::NomeFileSicuro(nomeQuery) + u'_' +
                                   quando.toString(QStringLiteral("yyyyMMdd_hhmmss")) + QStringLiteral(".xlsx"));
}

void scriviGenerico(const std::vector<Dataset>& datasets, const QString& file) {
    std::vector<FoglioEsportazione> fogli;
    // A dataset without rows attached still gets its own sheet, made from an empty table.
    for (const Dataset& d : datasets)
        fogli.push_back({d.nome, d.righe ? esportazione::tabellaDaRowSet(*d.righe) : TabellaEsportazione{}});
    esportazione::scriviXLSX(fogli, file);
}

// A workbook is a zip archive. It is read and written here with zlib alone:
// the zip library that reads archives exports the same function names as the
// one the spreadsheet writer is linked with, and whichever loads first takes
// the calls of both.
namespace zip {

// Zip numbers are little-endian, so the first signature stands in the file as the bytes 50 4b 03
// 04, "PK" followed by 3 and 4.
constexpr quint32 FirmaLocale = 0x04034b50, FirmaCentrale = 0x02014b50, FirmaFine = 0x06054b50;

// Takes the highest byte first: the bytes 34 12 read as 0x1234. The caller must have checked that
// pos + byte lies within the data. The cast to quint8 keeps bytes above 127 from being
// sign-extended.
quint32 leggi(const QByteArray& d, qsizetype pos, int byte) {
    quint32 v = 0;
    for (int i = byte - 1; i >= 0; --i) v = (v << 8) | quint8(d[pos + i]);
    return v;
}

// The counterpart of leggi: 0x1234 on 2 bytes becomes 34 12. Bits above the requested width are
// dropped without notice.
void scrivi(QByteArray& d, quint32 v, int byte) {
    for (int i = 0; i < byte; ++i) d += char((v >> (8 * i)) & 0xff);
}

// A piece at a time, so that memory follows what the data truly holds rather
// than what the header claims; inflating past `lunghezza` (the header's size,
// already within the bounds) is a damaged entry and stops there.
bool inflaCruda(const char* compressi, qsizetype quanti, qsizetype lunghezza, QByteArray& out) {
    z_stream z{};
    // Negative window bits select raw deflate, because zip entries carry no zlib header or
    // checksum of their own.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressi));
    z.avail_in = uInt(quanti);
    std::array<char, 64 * 1024> pezzo;
    int esito = Z_OK;
    // Z_OK means there may be more. The end of the stream, damaged data and input that runs out
    // each return another code and end the loop.
    while (esito == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(pezzo.data());
        z.avail_out = uInt(pezzo.size());
        esito = inflate(&z, Z_NO_FLUSH);
        const qsizetype fatti = qsizetype(pezzo.size() - z.avail_out);
        // Checked before appending, so `out` never grows beyond the size claimed.
        if (out.size() + fatti > lunghezza) {
            esito = Z_DATA_ERROR;
            break;
        }
        out.append(pezzo.data(), fatti);
    }
    inflateEnd(&z);
    // Both conditions are needed: a stream can end early with fewer bytes than claimed, or reach
    // the size without having ended.
    return esito == Z_STREAM_END && out.size() == lunghezza;
}

QByteArray deflaCruda(const QByteArray& dati) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH has room for
    // the whole output; the resize below trims the rest.
    QByteArray out(qsizetype(deflateBound(&z, uLong(dati.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dati.constData()));
    z.avail_in = uInt(dati.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

quint32 crc(const QByteArray& dati) {
    return quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(dati.constData()), uInt(dati.size())));
}

QByteArray archivio(const std::vector<VoceCompressa>& voci) {
    // Every entry dated 1 January 1980 00:00, the first date the format knows.
    constexpr quint32 ora = 0, data = (0 << 9) | (1 << 5) | 1;
    // `out` collects the local headers and data while `indice` collects the central directory
    // alongside, to be appended once the entries are written.
    QByteArray out, indice;
    for (const VoceCompressa& v : voci) {
        const QByteArray nome = v.nome.toUtf8();
        // Taken before the local header is written: the central directory must point at that
        // header, not at the data after it.
        const quint32 posizione = quint32(out.size());
        // Both headers share these fields in this order. The local one comes to 30 bytes before
        // the name and the central one to 46, the same sizes leggiIndice steps by.
        auto intestazione = [&](QByteArray& d, bool centrale) {
            scrivi(d, centrale ? FirmaCentrale : FirmaLocale, 4);
            if (centrale) scrivi(d, 20, 2);   // made by
            scrivi(d, 20, 2);                 // needed to extract
            scrivi(d, 1 << 11, 2);            // names in UTF-8
            scrivi(d, v.metodo, 2);
            scrivi(d, ora, 2);
            scrivi(d, data, 2);
            scrivi(d, v.controllo, 4);
            scrivi(d, quint32(v.dati.size()), 4);
            scrivi(d, v.lunghezza, 4);
            scrivi(d, quint32(nome.size()), 2);
            // Length of the extra field, which is not written.
            scrivi(d, 0, 2);
            if (centrale) {
                scrivi(d, 0, 2);   // comment
                scrivi(d, 0, 2);   // disk
                scrivi(d, 0, 2);   // internal attributes
                scrivi(d, 0, 4);   // external attributes
                scrivi(d, posizione, 4);
            }
            d += nome;
        };
        intestazione(out, false);
        out += v.dati;
        intestazione(indice, true);
    }
    const quint32 inizioIndice = quint32(out.size());
    out += indice;
    scrivi(out, FirmaFine, 4);
    // Two 2-byte disk numbers written as one zero. The entry count follows twice, for this disk
    // and for the whole archive.
    scrivi(out, 0, 4);
    scrivi(out, quint32(voci.size()), 2);
    scrivi(out, quint32(voci.size()), 2);
    scrivi(out, quint32(indice.size()), 4);
    scrivi(out, inizioIndice, 4);
    // No archive comment, so the end record is exactly 22 bytes, the shortest that leggiIndice
    // looks for.
    scrivi(out, 0, 2);
    return out;
}

}  // namespace zip

struct ArchivioLetto::Indice {
    QString nome;
    quint32 opzioni = 0, metodo = 0, controllo = 0;
    qsizetype compressa = 0, lunghezza = 0;
    // Computed from the local header, whose name and extra lengths may differ from those in the
    // central directory.
    qsizetype inizio = 0;   // of the entry's data in the file
};

ArchivioLetto::ArchivioLetto(const QString& file) : file_(file), dati_(file) {
    if (!dati_.exists()) throw EKvaError(QStringLiteral("Il file \"%1\" non esiste").arg(file));
    // -1 stands for a file that did not open. An empty file is not mapped, as there is nothing to
    // map; it goes on to leggiIndice, which rejects it as no zip archive.
    const qint64 dimensione = dati_.open(QIODevice::ReadOnly) ? dati_.size() : -1;
    const uchar* mappati = dimensione > 0 ? dati_.map(0, dimensione) : nullptr;
    if (dimensione < 0 || (dimensione > 0 && !mappati))
        throw EKvaError(QStringLiteral("Impossibile leggere il file \"%1\": %2").arg(file, dati_.errorString()));
    // fromRawData makes no copy: mappa_ looks straight into the mapped file and is valid only
    // while dati_ keeps the mapping.
    mappa_ = QByteArray::fromRawData(reinterpret_cast<const char*>(mappati), mappati ? dimensione : 0);
    if (const QString errore = leggiIndice(); !errore.isEmpty()) rifiuta(errore);
}

// Defined here because destroying the entries of indice_ needs the full Indice type, which the
// header does not have.
ArchivioLetto::~ArchivioLetto() = default;

// Always throws; voce relies on this and goes on after its checks as though the condition held.
void ArchivioLetto::rifiuta(const QString& perche) const {
    throw EKvaError(QStringLiteral("Il file \"%1\" non è un file .xlsx valido: %2").arg(file_, perche));
}

void ArchivioLetto::troppoGrande(const QString& dove, qsizetype massimo) const {
    throw EKvaError(QStringLiteral("Il file \"%1\" è troppo grande per essere letto: oltre %2 MB di dati decompressi %3")
                        .arg(file_)
                        .arg(massimo / (1024 * 1024))
                        .arg(dove));
}

// The entries from the central directory; empty text when read, else what is
// wrong. Nothing is inflated here.
QString ArchivioLetto::leggiIndice() {
    using zip::leggi;
    const QByteArray& d = mappa_;
    qsizetype fine = -1;
    // The end record has 22 bytes and may be followed by a comment of up to 65535, so the search
    // runs backwards over that span. With fewer than 22 bytes the start is negative and the loop
    // does not run.
    for (qsizetype i = d.size() - 22; i >= 0 && i >= d.size() - 22 - 65535; --i)
        if (leggi(d, i, 4) == zip::FirmaFine) {
            fine = i;
            break;
        }
    if (fine < 0) return QStringLiteral("non è un archivio zip");
    const int quante = int(leggi(d, fine + 10, 2));
    qsizetype pos = leggi(d, fine + 16, 4);
    for (int n = 0; n < quante; ++n) {
        // The 46 fixed bytes must be present before any field is read. This also catches a
        // previous entry whose lengths led past the end.
        if (pos + 46 > d.size() || leggi(d, pos, 4) != zip::FirmaCentrale) return QStringLiteral("indice danneggiato");
        Indice v;
        v.opzioni = leggi(d, pos + 8, 2);
        v.metodo = leggi(d, pos + 10, 2);
        v.controllo = leggi(d, pos + 16, 4);
        v.compressa = leggi(d, pos + 20, 4);
        v.lunghezza = leggi(d, pos + 24, 4);
        const qsizetype lNome = leggi(d, pos + 28, 2), lExtra = leggi(d, pos + 30, 2), lNota = leggi(d, pos + 32, 2);
        const qsizetype locale = leggi(d, pos + 42, 4);
        if (pos + 46 + lNome > d.size()) return QStringLiteral("indice danneggiato");
        v.nome = QString::fromUtf8(d.mid(pos + 46, lNome));
        pos += 46 + lNome + lExtra + lNota;
        // All ones in a 32-bit field means that the real value is in a zip64 extra field, which is
        // not read here.
        if (v.compressa == 0xffffffff || v.lunghezza == 0xffffffff || locale == 0xffffffff)
            return QStringLiteral("archivio zip64 non gestito");
        if (locale + 30 > d.size() || leggi(d, locale, 4) != zip::FirmaLocale)
            return QStringLiteral("%1 danneggiato").arg(v.nome);
        v.inizio = locale + 30 + leggi(d, locale + 26, 2) + leggi(d, locale + 28, 2);
        // Checked once here, so voce can use the data's start and compressed size directly on the
        // mapping.
        if (v.inizio + v.compressa > d.size()) return QStringLiteral("%1 troncato").arg(v.nome);
        indice_.push_back(std::move(v));
    }
    return {};
}

// Same order as indice_, duplicates included, so position i in this list is the index that
// voce(int) takes.
QStringList ArchivioLetto::nomi() const {
    QStringList out;
    for (const Indice& v : indice_) out << v.nome;
    return out;
}

// With duplicate names the first entry is returned. An empty result means either an empty entry or
// no such entry.
QByteArray ArchivioLetto::voce(const QString& nome) {
    for (size_t i = 0; i < indice_.size(); ++i)
        if (indice_[i].nome == nome) return voce(int(i));
    return {};
}

// The sizes claimed are checked against the bounds before anything is
// inflated, and inflating never goes past the claim.
QByteArray ArchivioLetto::voce(int indice) {
    const Indice& v = indice_.at(size_t(indice));
    // Bit 0 of the flags marks an encrypted entry.
    if (v.opzioni & 1) rifiuta(QStringLiteral("%1 è cifrato").arg(v.nome));
    // Method 0 is stored data, 8 is deflate; others are refused by number.
    if (v.metodo != 0 && v.metodo != 8)
        rifiuta(QStringLiteral("%1: compressione %2 non gestita").arg(v.nome).arg(v.metodo));
    if (v.lunghezza > MassimoVoceArchivio) troppoGrande("in " + v.nome, MassimoVoceArchivio);
    // inflati_ adds up over the life of the object, so reading the same entry twice counts twice
    // towards the total.
    if (inflati_ + v.lunghezza > MassimoTotaleArchivio) troppoGrande(QStringLiteral("in tutto"), MassimoTotaleArchivio);
    const char* compressi = mappa_.constData() + v.inizio;
    QByteArray dati;
    // A stored entry must have equal sizes. The QByteArray constructor copies the bytes, so the
    // result does not depend on the mapping.
    if (v.metodo == 0 && v.compressa == v.lunghezza) dati = QByteArray(compressi, v.compressa);
    else if (v.metodo == 0 || !zip::inflaCruda(compressi, v.compressa, v.lunghezza, dati))
        rifiuta(QStringLiteral("%1 danneggiato").arg(v.nome));
    if (zip::crc(dati) != v.controllo) rifiuta(QStringLiteral("%1 danneggiato (CRC)").arg(v.nome));
    inflati_ += dati.size();
    return dati;
}

std::vector<VoceArchivio> leggiArchivio(const QString& file) {
    ArchivioLetto archivio(file);
    std::vector<VoceArchivio> voci;
    const QStringList nomi = archivio.nomi();
    // Read by index rather than by name, so that entries with the same name each get their own
    // content.
    for (int i = 0; i < nomi.size(); ++i) voci.push_back({nomi[i], archivio.voce(i)});
    return voci;
}

QByteArray archivio(const std::vector<VoceArchivio>& voci) {
    std::vector<VoceCompressa> compresse;
    // Every entry is deflated, whatever its size. The checksum and length describe the data before
    // compression, as the zip headers require.
    for (const VoceArchivio& v : voci)
        compresse.push_back({v.nome, zip::deflaCruda(v.dati), 8, quint32(v.dati.size()), zip::crc(v.dati)});
    return archivioTalQuale(compresse);
}

// The method, checksum and uncompressed length are written as given; the caller must supply values
// that match the data.
QByteArray archivioTalQuale(const std::vector<VoceCompressa>& voci) { return zip::archivio(voci); }

namespace modelloxlsx {

// ---- the package -------------------------------------------------------------

using Voce = VoceArchivio;
using Pacchetto = std::vector<VoceArchivio>;

[[noreturn]] void nonValido(const QString& modello, const QString& perche) {
    throw EKvaError(QStringLiteral("Il modello \"%1\" non è un file .xlsx valido: %2").arg(modello, perche));
}


Pacchetto leggiPacchetto(const QString& modello) {
    // Tested first so that the message speaks of the template; ArchivioLetto would report the path
    // as an ordinary file.
    if (!QFileInfo::exists(modello)) throw EKvaError(QStringLiteral("Il modello \"%1\" non esiste").arg(modello));
    return leggiArchivio(modello);
}

const Voce* trova(const Pacchetto& p, const QString& nome) {
    for (const Voce& v : p)
        if (v.nome == nome) return &v;
    return nullptr;
}

// Reuses the const search; the cast only removes the constness added for that call. The pointer
// refers into the vector and becomes invalid when entries are added or erased.
Voce* trova(Pacchetto& p, const QString& nome) {
    return const_cast<Voce*>(trova(const_cast<const Pacchetto&>(p), nome));
}

// The whole archive is made in memory, then replaces `file` in one step.
void scriviPacchetto(const Pacchetto& voci, const QString& file) {
    QSaveFile f(file);
    const QByteArray dati = archivio(voci);
    // A short write or a failed commit throws. Without a successful commit QSaveFile leaves a file
    // already at that path as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(dati) != dati.size() || !f.commit())
        throw EKvaError(QStringLiteral("Impossibile scrivere il file %1: %2").arg(file, f.errorString()));
}

// ---- relationships ------------------------------------------------------------

struct Relazione {
    QString id;
    QString tipo;     // the last part of the Type URI: "worksheet", "sharedStrings", ...
    QString parte;    // the target as a name in the package
};

// "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels"
QString fileRelazioni(const QString& parte) {
    // An empty name stands for the package itself: lastIndexOf gives -1, both halves are empty and
    // the result is "_rels/.rels".
    const int barra = int(parte.lastIndexOf(u'/'));
    return parte.left(barra + 1) + QStringLiteral("_rels/") + parte.mid(barra + 1) + QStringLiteral(".rels");
}

QString risolvi(const QString& parte, const QString& destinazione) {
    // "/xl/a.xml" is counted from the package root and becomes "xl/a.xml". "../media/a.png" seen
    // from "xl/worksheets/sheet1.xml" becomes "xl/media/a.png".
    if (destinazione.startsWith(u'/')) return destinazione.mid(1);
    return QDir::cleanPath(parte.left(int(parte.lastIndexOf(u'/')) + 1) + destinazione);
}

// To be called after a reading loop: atEnd is true on an error as well as at the end, so without
// this check a broken part would pass for a shorter one.
void controllaXml(const QXmlStreamReader& r, const QString& voce) {
    if (r.hasError())
        throw EKvaError(QStringLiteral("Modello XLSX: %1 non è XML valido (riga %2: %3)")
                            .arg(voce)
                            .arg(r.lineNumber())
                            .arg(r.errorString()));
}

std::vector<Relazione> relazioni(const Pacchetto& p, const QString& parte) {
    std::vector<Relazione> out;
    const QString nome = fileRelazioni(parte);
    const Voce* v = trova(p, nome);
    // A part without a relationships file simply has none; this is not an error.
    if (!v) return out;
    QXmlStreamReader r(v->dati);
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement || r.name() != u"Relationship") continue;
        const auto a = r.attributes();
        // External targets are addresses outside the package, so they cannot be resolved to a part
        // name.
        if (a.value(QLatin1String("TargetMode")) == u"External") continue;
        out.push_back({a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Type")).toString().section(u'/', -1),
                       risolvi(parte, a.value(QLatin1String("Target")).toString())});
    }
    controllaXml(r, nome);
    return out;
}

const Relazione* relazione(const std::vector<Relazione>& rel, const QString& tipo) {
    for (const Relazione& r : rel)
        if (r.tipo == tipo) return &r;
    return nullptr;
}

// ---- copying XML with changes -------------------------------------------------

// One token of a document, kept to be written again (cells and rows that are
// repeated).
struct Token {
    QXmlStreamReader::TokenType tipo = QXmlStreamReader::NoToken;
    QString nome;   // qualified, prefix and all
    QXmlStreamAttributes attributi;
    QXmlStreamNamespaceDeclarations spazi;
    QString testo;
};

Token token(const QXmlStreamReader& r) {
    Token t{r.tokenType(), r.qualifiedName().toString(), r.attributes(), r.namespaceDeclarations(), {}};
    // The reader's text is a view that lasts until its next step, so the token takes a copy.
    if (r.isCharacters() || r.isComment()) t.testo = r.text().toString();
    if (r.isProcessingInstruction()) {
        // For a processing instruction the target is kept in `nome` and its data in `testo`, as
        // scrivi expects.
        t.nome = r.processingInstructionTarget().toString();
        t.testo = r.processingInstructionData().toString();
    }
    return t;
}

// Namespace declarations and attributes are written as they were read, by
// their qualified names, so the prefixes (and mc:Ignorable lists naming
// them) stay valid.
void apri(QXmlStreamWriter& w, const QString& nome, const QXmlStreamAttributes& attributi,
          const QXmlStreamNamespaceDeclarations& spazi = {}) {
    w.writeStartElement(nome);
    for (const auto& s : spazi)
        w.writeAttribute(s.prefix().isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + s.prefix().toString(),
                         s.namespaceUri().toString());
    for (const auto& a : attributi) w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
}

// The writer closes the element it last opened, so an end token needs no name. Token types not
// listed, such as a DTD, are dropped.
void scrivi(QXmlStreamWriter& w, const Token& t) {
    switch (t.tipo) {
    case QXmlStreamReader::StartElement: apri(w, t.nome, t.attributi, t.spazi); break;
    case QXmlStreamReader::EndElement: w.writeEndElement(); break;
    case QXmlStreamReader::Characters: w.writeCharacters(t.testo); break;
    case QXmlStreamReader::Comment: w.writeComment(t.testo); break;
    case QXmlStreamReader::ProcessingInstruction: w.writeProcessingInstruction(t.nome, t.testo); break;
    default: break;
    }
}

void inizioDocumento(QXmlStreamWriter& w, const QXmlStreamReader& r) {
    const QString versione = r.documentVersion().isEmpty() ? QStringLiteral("1.0") : r.documentVersion().toString();
    // The standalone declaration is repeated only if the source had it set to yes; otherwise it is
    // left out.
    if (r.isStandaloneDocument()) w.writeStartDocument(versione, true);
    else w.writeStartDocument(versione);
}

// What to do with an element met while copying: copy it (its attributes may
// have been changed), leave it out with its content, or let the caller write
// it (the reader is then past its end).
enum class Azione { Copia, Salta, Gestito };
using Filtro = std::function<Azione(QXmlStreamReader&, QXmlStreamWriter&, QXmlStreamAttributes&)>;

// Copies a part token by token and asks `filtro` about each start tag. For Copia the matching end
// tag arrives later through the default branch, so the filter must not write it. For Gestito the
// filter writes both tags itself and leaves the reader on the element's end tag; stopping earlier
// would copy the remainder a second time.
QByteArray ricopia(const QByteArray& xml, const QString& voce, const Filtro& filtro) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartDocument: inizioDocumento(w, r); break;
        case QXmlStreamReader::EndDocument: w.writeEndDocument(); break;
        case QXmlStreamReader::StartElement: {
            QXmlStreamAttributes attributi = r.attributes();
            const Azione a = filtro(r, w, attributi);
            // This also consumes the end tag, which would otherwise close an element that was
            // never opened in the output.
            if (a == Azione::Salta) r.skipCurrentElement();
            else if (a == Azione::Copia) apri(w, r.qualifiedName().toString(), attributi, r.namespaceDeclarations());
            break;
        }
        default: scrivi(w, token(r)); break;
        }
    }
    controllaXml(r, voce);
    return out;
}

// A null `valore` removes the attribute, while any other, even an empty one, sets it. An existing
// attribute keeps its position and a new one goes last.
QXmlStreamAttributes conAttributo(const QXmlStreamAttributes& attributi, const QString& nome, const QString& valore) {
    QXmlStreamAttributes out;
    bool messo = false;
    for (const auto& a : attributi) {
        if (a.qualifiedName() != nome) out.append(a);
        else if (!valore.isNull()) {
            out.append(nome, valore);
            messo = true;
        }
    }
    if (!messo && !valore.isNull()) out.append(nome, valore);
    return out;
}

// ---- the workbook --------------------------------------------------------------

struct Cartella {
    QString workbook;        // "xl/workbook.xml"
    QString primoFoglio;     // "xl/worksheets/sheet1.xml"
    QString stringhe;        // shared strings part, empty when none
    QString catenaCalcoli;   // calcChain part, empty when none
    // Dates count from 1904 instead of 1900, which changes the serial numbers written by
    // serialeData.
    bool data1904 = false;
};

QString parteWorkbook(const Pacchetto& p) {
    const auto radice = relazioni(p, QString());
    const Relazione* doc = relazione(radice, QStringLiteral("officeDocument"));
    // The path in use is read from the package's relationships; the usual one is assumed if they
    // do not name a main document.
    return doc ? doc->parte : QStringLiteral("xl/workbook.xml");
}

Cartella leggiCartella(const Pacchetto& p, const QString& modello) {
    Cartella c;
    c.workbook = parteWorkbook(p);
    const Voce* wb = trova(p, c.workbook);
    if (!wb) nonValido(modello, QStringLiteral("manca %1").arg(c.workbook));
    QString idFoglio;
    QXmlStreamReader r(wb->dati);
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement) continue;
        if (r.name() == u"workbookPr") {
            const auto v = r.attributes().value(QLatin1String("date1904"));
            c.data1904 = v == u"1" || v.compare(u"true", Qt::CaseInsensitive) == 0;
        } else if (r.name() == u"sheet" && idFoglio.isEmpty()) {
            // The relationship id is recognised by local name together with having a namespace, so
            // the prefix chosen by the writing program does not matter.
            for (const auto& a : r.attributes())
                if (a.name() == u"id" && !a.namespaceUri().isEmpty()) idFoglio = a.value().toString();
        }
    }
    controllaXml(r, c.workbook);
    const auto rel = relazioni(p, c.workbook);
    for (const Relazione& x : rel)
        if (x.id == idFoglio && !idFoglio.isEmpty()) c.primoFoglio = x.parte;
    // Covers a workbook without sheets, an id with no relationship and a relationship to a part
    // that is absent.
    if (c.primoFoglio.isEmpty() || !trova(p, c.primoFoglio)) nonValido(modello, QStringLiteral("nessun foglio"));
    if (const Relazione* s = relazione(rel, QStringLiteral("sharedStrings"))) c.stringhe = s->parte;
    if (const Relazione* s = relazione(rel, QStringLiteral("calcChain"))) c.catenaCalcoli = s->parte;
    return c;
}

// The text of a string item (<si> or <is>): its <t> texts, runs included,
// phonetic hints left out.
QString testoStringa(QXmlStreamReader& r) {
    // Expects the reader on the item's start tag and leaves it on the matching end tag, so the
    // caller's loop goes on with the next item.
    QString testo;
    const QString fine = r.qualifiedName().toString();
    int fonetico = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == u"rPh") ++fonetico;
        else if (r.isEndElement() && r.name() == u"rPh") --fonetico;
        else if (r.isStartElement() && r.name() == u"t" && fonetico == 0) testo += r.readElementText();
        else if (r.isEndElement() && r.qualifiedName() == fine) break;
    }
    return testo;
}

QStringList stringheCondivise(const Pacchetto& p, const Cartella& c) {
    QStringList out;
    const Voce* v = c.stringhe.isEmpty() ? nullptr : trova(p, c.stringhe);
    if (!v) return out;
    QXmlStreamReader r(v->dati);
    // Cells refer to these texts by position, so even an empty item must add its entry.
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"si") out << testoStringa(r);
    controllaXml(r, c.stringhe);
    return out;
}

// The chain of calculation lists cells by position; cells move, so it goes
// (the spreadsheet program rebuilds it) together with its mentions.
void togliCatenaCalcoli(Pacchetto& p, const Cartella& c) {
    if (c.catenaCalcoli.isEmpty()) return;
    // Erasing shifts the entries and invalidates pointers taken earlier with trova; the lookups
    // below are therefore made afresh.
    std::erase_if(p, [&](const Voce& v) { return v.nome == c.catenaCalcoli; });
    if (Voce* rel = trova(p, fileRelazioni(c.workbook)))
        rel->dati = ricopia(rel->dati, rel->nome, [](QXmlStreamReader& r, QXmlStreamWriter&, QXmlStreamAttributes& a) {
            return r.name() == u"Relationship" && a.value(QLatin1String("Type")).endsWith(u"/calcChain") ? Azione::Salta : Azione::Copia;
        });
    // The content types list names parts from the package root with a leading slash, unlike the
    // entry names in the zip.
    const QString parte = u'/' + c.catenaCalcoli;
    if (Voce* tipi = trova(p, QStringLiteral("[Content_Types].xml")))
        tipi->dati = ricopia(tipi->dati, tipi->nome, [&](QXmlStreamReader& r, QXmlStreamWriter&, QXmlStreamAttributes& a) {
            return r.name() == u"Override" && a.value(QLatin1String("PartName")) == parte ? Azione::Salta : Azione::Copia;
        });
}

// ---- placeholders --------------------------------------------------------------

const QRegularExpression& espressioneSegnaposto() {
    // "{{ Vendite.Totale }}" captures "Vendite.Totale" without the outer spaces. Braces cannot
    // occur inside, so two placeholders in one cell are matched separately; "{{}}" matches too,
    // with an empty name.
    static const QRegularExpression re(QStringLiteral("\\{\\{\\s*([^{}]*?)\\s*\\}\\}"));
    return re;
}

struct Campo {
    int dataset = -1;
    int colonna = -1;
};

// The names the template may use, without regard to case.
class Nomi {
public:
    // The datasets are held by reference and must outlive this object. Variables are stored under
    // lower-case names, so of two that differ only in case the later one stays.
    Nomi(const std::vector<Dataset>& datasets, const QMap<QString, QString>& variabili) : datasets_(datasets) {
        for (auto it = variabili.begin(); it != variabili.end(); ++it) variabili_.insert(it.key().toLower(), it.value());
    }

    Campo campo(const QString& segnaposto) const {
        // The split is at the first dot: "Vendite.Prezzo.Netto" means the field "Prezzo.Netto" of
        // "Vendite".
        const QString nomeDataset = segnaposto.section(u'.', 0, 0).trimmed();
        const QString nomeCampo = segnaposto.section(u'.', 1).trimmed();
        for (size_t i = 0; i < datasets_.size(); ++i) {
            if (datasets_[i].nome.compare(nomeDataset, Qt::CaseInsensitive) != 0) continue;
            // A dataset without rows attached has no fields, so naming one throws. A Campo
            // returned from here therefore always has a RowSet behind it, which the cell writer
            // relies on when it dereferences righe().
            const int c = datasets_[i].righe ? datasets_[i].righe->indexOf(nomeCampo) : -1;
            if (c < 0)
                throw EKvaError(QStringLiteral("Modello XLSX: il dataset \"%1\" non ha il campo \"%2\"")
                                    .arg(datasets_[i].nome, nomeCampo));
            return {int(i), c};
        }
        throw EKvaError(QStringLiteral("Modello XLSX: dataset sconosciuto \"%1\"").arg(nomeDataset));
    }

    QString variabile(const QString& nome) const {
        const auto it = variabili_.find(nome.toLower());
        // An unknown variable stops the export rather than leaving a gap in the sheet.
        if (it == variabili_.end()) throw EKvaError(QStringLiteral("Modello XLSX: variabile sconosciuta \"%1\"").arg(nome));
        return it.value();
    }

    const RowSet* righe(int dataset) const { return datasets_[size_t(dataset)].righe; }
    // A missing RowSet counts as no rows, just like an empty one.
    int numeroRighe(int dataset) const { return righe(dataset) ? righe(dataset)->rowCount() : 0; }
    const QString& nomeDataset(int dataset) const { return datasets_[size_t(dataset)].nome; }

private:
    const std::vector<Dataset>& datasets_;
    QMap<QString, QString> variabili_;
};

// The dot alone separates fields from variables, so a variable whose name contains one cannot be
// reached from a template.
bool diCampo(const QString& segnaposto) { return segnaposto.contains(u'.'); }

// ---- the rows of the first sheet -------------------------------------------------

struct CellaModello {
    QString nome;                   // qualified name of <c>
    QXmlStreamAttributes attributi;
    std::vector<Token> contenuto;   // between <c> and </c>
    QString testo;                  // the text of a string cell, else null
    std::vector<Campo> campi;       // the field placeholders in it
    // Set for variables as well, while `campi` holds fields only. A row with nothing but variables
    // is therefore filled in but not repeated.
    bool segnaposto = false;        // holds any placeholder
};

struct RigaModello {
    int numero = 0;
    QString nome;
    QXmlStreamAttributes attributi;
    QXmlStreamNamespaceDeclarations spazi;
    std::vector<CellaModello> celle;
    std::vector<Token> altro;       // what follows the cells (extLst)
    int dataset = -1;               // repeated once per row of this dataset
};

// Reads the content of the element the reader is on, up to its end.
std::vector<Token> contenuto(QXmlStreamReader& r) {
    // The element's own end tag is consumed but not stored: at level 0 an end tag can belong only
    // to the element itself. Callers that replay the tokens must add it.
    std::vector<Token> out;
    int livello = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isEndElement() && livello == 0) break;
        if (r.isStartElement()) ++livello;
        if (r.isEndElement()) --livello;
        out.push_back(token(r));
    }
    return out;
}

// The text of a string cell: the shared string it points to, or its inline string.
QString testoCella(const QXmlStreamAttributes& a, const std::vector<Token>& contenuto, const QStringList& condivise) {
    const auto tipo = a.value(QLatin1String("t"));
    // Numbers, Booleans and cached formula results give a null string, so no placeholders are
    // looked for in them.
    if (tipo != u"s" && tipo != u"inlineStr") return {};
    QString v;
    bool inV = false, inT = false;
    int fonetico = 0;
    for (const Token& t : contenuto) {
        // The prefix is cut off, so "x:v" and "v" are treated alike.
        const QString locale = t.nome.section(u':', -1);
        if (t.tipo == QXmlStreamReader::StartElement) {
            // The flags hold until the next start or end tag. In a shared-string cell the text of
            // v is an index; in an inline one the wanted text is in t, outside any rPh.
            inV = locale == u"v";
            inT = locale == u"t" && fonetico == 0;
            if (locale == u"rPh") ++fonetico;
        } else if (t.tipo == QXmlStreamReader::EndElement) {
            if (locale == u"rPh") --fonetico;
            inV = inT = false;
        } else if (t.tipo == QXmlStreamReader::Characters && (tipo == u"s" ? inV : inT)) {
            v += t.testo;
        }
    }
    if (tipo == u"inlineStr") return v;
    bool ok = false;
    const int i = v.trimmed().toInt(&ok);
    // An index outside the list gives an empty string rather than an error.
    return ok ? condivise.value(i) : QString();
}

CellaModello leggiCella(QXmlStreamReader& r, const QStringList& condivise, const Nomi& nomi) {
    CellaModello c{r.qualifiedName().toString(), r.attributes(), {}, {}, {}, false};
    c.contenuto = contenuto(r);
    c.testo = testoCella(c.attributi, c.contenuto, condivise);
    // Resolving the names at this point also validates them: an unknown dataset, field or variable
    // throws while reading. The value of a variable is looked up again when the cell is written.
    for (auto it = espressioneSegnaposto().globalMatch(c.testo); it.hasNext();) {
        const QString nome = it.next().captured(1);
        c.segnaposto = true;
        if (diCampo(nome)) c.campi.push_back(nomi.campo(nome));
        else nomi.variabile(nome);
    }
    return c;
}

RigaModello leggiRiga(QXmlStreamReader& r, int precedente, const QStringList& condivise, const Nomi& nomi) {
    RigaModello riga{0, r.qualifiedName().toString(), r.attributes(), r.namespaceDeclarations(), {}, {}, -1};
    bool ok = false;
    riga.numero = riga.attributi.value(QLatin1String("r")).toInt(&ok);
    // The row number is optional in the format; without it the row follows the previous one,
    // starting from 1.
    if (!ok) riga.numero = precedente + 1;
    while (!r.atEnd()) {
        r.readNext();
        // leggiCella and contenuto both consume their element's end tag, so an end tag seen here
        // is the row's own.
        if (r.isEndElement()) break;
        if (r.isStartElement() && r.name() == u"c") riga.celle.push_back(leggiCella(r, condivise, nomi));
        else if (r.isStartElement()) {
            riga.altro.push_back(token(r));
            for (Token& t : contenuto(r)) riga.altro.push_back(std::move(t));
            // contenuto leaves out the closing tag, so one is added to keep the replayed elements
            // balanced.
            riga.altro.push_back(Token{QXmlStreamReader::EndElement, {}, {}, {}, {}});
        }
    }
    for (const CellaModello& c : riga.celle)
        for (const Campo& f : c.campi) {
            // A row is repeated once per record of one dataset, so fields of a second one would
            // have no record to go with. Several fields of the same dataset are fine, and
            // variables do not count.
            if (riga.dataset >= 0 && riga.dataset != f.dataset)
                throw EKvaError(QStringLiteral("Modello XLSX: la riga %1 usa due dataset (\"%2\" e \"%3\")")
                                    .arg(riga.numero)
                                    .arg(nomi.nomeDataset(riga.dataset), nomi.nomeDataset(f.dataset)));
            riga.dataset = f.dataset;
        }
    return riga;
}

std::vector<RigaModello> leggiRighe(const QByteArray& foglio, const QString& voce, const QStringList& condivise,
                                    const Nomi& nomi) {
    std::vector<RigaModello> righe;
    QXmlStreamReader r(foglio);
    bool inDati = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == u"sheetData") inDati = true;
        else if (r.isEndElement() && r.name() == u"sheetData") inDati = false;
        else if (inDati && r.isStartElement() && r.name() == u"row")
            righe.push_back(leggiRiga(r, righe.empty() ? 0 : righe.back().numero, condivise, nomi));
    }
    controllaXml(r, voce);
    return righe;
}

// ---- where the rows go -----------------------------------------------------------

// Rows of the template to rows of the output: a repeated row becomes as many
// rows as its dataset has (none when it is empty); the rows below move.
class Piano {
public:
    // All repeated rows must be registered before positions are asked for, since each one shifts
    // what lies below it.
    void ripeti(int riga, int copie) { ripetute_.push_back({riga, copie}); }

    // With row 3 repeated 4 times, row 5 starts at 5 + 3 = 8. With no copies it moves up to 4, and
    // row 3 itself still starts at 3.
    int inizio(int riga) const {
        int spostamento = 0;
        for (const auto& [r, copie] : ripetute_)
            if (r < riga) spostamento += copie - 1;
        return riga + spostamento;
    }
    // With row 3 repeated 4 times its last row is 6. With no copies the result is 2, one less than
    // its start, which is how mappaIntervallo notices that nothing is left.
    int fine(int riga) const {
        for (const auto& [r, copie] : ripetute_)
            if (r == riga) return inizio(riga) + copie - 1;
        return inizio(riga);
    }
    int copie(int riga) const {
        for (const auto& [r, copie] : ripetute_)
            if (r == riga) return copie;
        return 1;
    }

private:
    std::vector<std::pair<int, int>> ripetute_;
};

struct Riferimento {
    QString colonna;
    int riga = 0;
};

bool leggiRiferimento(const QString& testo, Riferimento& out) {
    // The dollar signs stay with the column: "$B$7" gives "$B$" and 7, so riferimento can put the
    // same form together with another row. Whole-column references such as "A:C" do not match.
    static const QRegularExpression re(QStringLiteral("^(\\$?[A-Za-z]{1,3}\\$?)([0-9]+)$"));
    const auto m = re.match(testo);
    if (!m.hasMatch()) return false;
    out = {m.captured(1), m.captured(2).toInt()};
    return true;
}

QString riferimento(const Riferimento& r, int riga) { return r.colonna + QString::number(riga); }

// The ranges a range of the template becomes: a range inside one repeated row
// is repeated with it, others stretch over the rows their ends became; none
// when all of its rows went.
QStringList mappaIntervallo(const QString& intervallo, const Piano& piano) {
    Riferimento a, b;
    const QString primo = intervallo.section(u':', 0, 0), secondo = intervallo.section(u':', 1, 1);
    // What cannot be read as cell references is returned unchanged instead of being dropped.
    if (!leggiRiferimento(primo, a) || (!secondo.isEmpty() && !leggiRiferimento(secondo, b))) return {intervallo};
    if (secondo.isEmpty()) b = a;
    QStringList out;
    // With row 3 in three copies "A3:C3" becomes A3:C3, A4:C4 and A5:C5. With no copies the loop
    // does not run and the list is empty.
    if (a.riga == b.riga && piano.copie(a.riga) != 1) {
        for (int k = 0; k < piano.copie(a.riga); ++k) {
            const int riga = piano.inizio(a.riga) + k;
            out << (secondo.isEmpty() ? riferimento(a, riga) : riferimento(a, riga) + u':' + riferimento(b, riga));
        }
        return out;
    }
    // With row 3 repeated 4 times "A2:D5" becomes A2:D8. If rows 3 and 4 are both repeated and
    // empty, "A3:C4" gives start 3 and end 2, so no range remains.
    const int inizio = piano.inizio(a.riga), fine = piano.fine(b.riga);
    if (fine < inizio) return {};
    if (secondo.isEmpty() && inizio == fine) return {riferimento(a, inizio)};
    return {riferimento(a, inizio) + u':' + riferimento(b, fine)};
}

// A list of ranges (sqref) kept as one range each, the repeated ones
// stretched over their copies.
QString mappaLista(const QString& lista, const Piano& piano) {
    QStringList out;
    for (const QString& intervallo : lista.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList m = mappaIntervallo(intervallo, piano);
        // The copies lie one below the other, so the start of the first and the end of the last
        // enclose them all: A3:C3 to A5:C5 becomes A3:C5.
        if (m.size() > 1) out << m.first().section(u':', 0, 0) + u':' + m.last().section(u':', -1);
        else out << m;
    }
    return out.join(u' ');
}

// ---- writing cells ---------------------------------------------------------------

QString prefisso(const QString& nomeQualificato) {
    // The colon is included, so the result can be put straight before a child's name: "x:c" gives
    // "x:" and then "x:v". Without a prefix it is empty.
    const int i = int(nomeQualificato.indexOf(u':'));
    return i < 0 ? QString() : nomeQualificato.left(i + 1);
}

// Characters XML 1.0 cannot carry become spaces; cells hold at most 32767.
QString testoPerCella(const QString& s) {
    QString out = s.left(32767);
    for (QChar& c : out)
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') c = u' ';
    return out;
}

double serialeData(const QDate& d, bool data1904) {
    // In this system 1 January 1904 is day 0.
    if (data1904) return double(QDate(1904, 1, 1).daysTo(d));
    // Spreadsheet programs count a 29 February 1900 that never was.
    return double(QDate(1899, 12, 30).daysTo(d) - (d < QDate(1900, 3, 1) ? 1 : 0));
}

// A day is 1, so noon gives 0.5.
double frazioneGiorno(const QTime& t) { return t.msecsSinceStartOfDay() / 86400000.0; }

// The value as a date serial number; false when it is none or out of the
// range spreadsheets show.
bool comeSeriale(const QVariant& v, TipoDato tipo, bool data1904, double& out) {
    // A time on its own has no day part and gives just the fraction, between 0 and 1.
    if (tipo == TipoDato::Ora) {
        if (!v.toTime().isValid()) return false;
        out = frazioneGiorno(v.toTime());
        return true;
    }
    // A plain date is taken at the start of its day; other values go through QDateTime. On a false
    // result `out` is left alone and scriviValore writes the value as text.
    const QDateTime dt = v.metaType().id() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
    const QDate minima = data1904 ? QDate(1904, 1, 1) : QDate(1900, 1, 1);
    if (!dt.isValid() || dt.date() < minima || dt.date().year() > 9999) return false;
    out = serialeData(dt.date(), data1904) + frazioneGiorno(dt.time());
    return true;
}

class ScrittoreCelle {
public:
    ScrittoreCelle(QXmlStreamWriter& w, const Nomi& nomi, const Piano& piano, bool data1904)
        : w_(w), nomi_(nomi), piano_(piano), data1904_(data1904) {}

    // A cell of the output row `riga`, for row `record` of the row's dataset.
    void scrivi(const CellaModello& c, int riga, int record, bool ripetuta) {
        QXmlStreamAttributes attributi = c.attributi;
        Riferimento ref;
        // The cell's address gets the output row and keeps its column. A cell without an address
        // stays without one.
        if (leggiRiferimento(attributi.value(QLatin1String("r")).toString(), ref))
            attributi = conAttributo(attributi, QStringLiteral("r"), riferimento(ref, riga));
        // Cells with placeholders are built anew; the others are replayed token by token below.
        if (c.segnaposto) return scriviSegnaposto(c, attributi, record);
        apri(w_, c.nome, attributi);
        bool salta = false;
        int livello = 0;
        for (const Token& t : c.contenuto) {
            // Only an f directly under the cell counts as its formula. The level is tested before
            // it is raised for this same token.
            const bool formula = livello == 0 && t.tipo == QXmlStreamReader::StartElement && t.nome.section(u':', -1) == u"f";
            // Copies of a shared or array formula would all claim the same cells:
            // the copies keep the value only.
            if (formula && ripetuta && (t.attributi.value(QLatin1String("t")) == u"shared" || t.attributi.value(QLatin1String("t")) == u"array"))
                salta = true;
            if (t.tipo == QXmlStreamReader::StartElement) ++livello;
            if (!salta && formula && t.attributi.hasAttribute(QLatin1String("ref"))) {
                Token spostato = t;
                spostato.attributi = conAttributo(t.attributi, QStringLiteral("ref"),
                                                  mappaLista(t.attributi.value(QLatin1String("ref")).toString(), piano_));
                // The namespace is written out because the member function scrivi hides the free
                // one.
                modelloxlsx::scrivi(w_, spostato);
            } else if (!salta) {
                modelloxlsx::scrivi(w_, t);
            }
            // Evaluated after the token has been handled, so the formula's own end tag is still
            // skipped before copying resumes with the value.
            if (t.tipo == QXmlStreamReader::EndElement && --livello == 0) salta = false;
        }
        w_.writeEndElement();
    }

private:
    void scriviSegnaposto(const CellaModello& c, const QXmlStreamAttributes& attributi, int record) {
        const QString p = prefisso(c.nome);
        const auto intero = espressioneSegnaposto().match(c.testo);
        // A cell holding one field and nothing else gets a typed value: "{{V.Totale}}" can become
        // a number, while "Totale: {{V.Totale}}" becomes text.
        const bool soloCampo = intero.hasMatch() && intero.capturedLength() == c.testo.trimmed().size() &&
                               c.testo.trimmed().startsWith(u"{{") && diCampo(intero.captured(1));
        // The template's type describes its old content, mostly a shared string index, and would
        // make the new value be read wrongly. The other attributes, the style among them, are
        // kept.
        QXmlStreamAttributes senzaTipo = conAttributo(attributi, QStringLiteral("t"), QString());
        if (soloCampo) {
            const Campo f = nomi_.campo(intero.captured(1));
            // A field in the cell means the row belongs to a dataset, so `record` is a valid row
            // here; -1 is passed only for rows without fields.
            scriviValore(c.nome, p, senzaTipo, nomi_.righe(f.dataset)->value(record, f.colonna),
                         esportazione::tipoColonna(*nomi_.righe(f.dataset), f.colonna));
            return;
        }
        scriviTesto(c.nome, p, senzaTipo, sostituisci(c.testo, record));
    }

    QString sostituisci(const QString& testo, int record) const {
        // `da` marks the end of the last placeholder, and the text between is copied as it stands.
        // Inserted values are not searched again, so braces inside the data appear literally.
        QString out;
        qsizetype da = 0;
        for (auto it = espressioneSegnaposto().globalMatch(testo); it.hasNext();) {
            const auto m = it.next();
            out += testo.mid(da, m.capturedStart() - da);
            const QString nome = m.captured(1);
            if (diCampo(nome)) {
                const Campo f = nomi_.campo(nome);
                const RowSet& rs = *nomi_.righe(f.dataset);
                out += formati::formatta(rs.value(record, f.colonna), esportazione::tipoColonna(rs, f.colonna));
            } else {
                out += nomi_.variabile(nome);
            }
            da = m.capturedEnd();
        }
        return out + testo.mid(da);
    }

    void scriviValore(const QString& nome, const QString& p, const QXmlStreamAttributes& a, const QVariant& v,
                      TipoDato tipo) {
        // Null and binary values still leave a cell behind, so the template's borders and fill
        // remain.
        if (valori::nullo(v) || tipo == TipoDato::Binario) return vuota(nome, a);
        Decimal d;
        double seriale = 0;
        // The number is written from the Decimal's own text, without a detour through double here.
        // A value that does not convert falls through to the text at the end.
        if (formati::numerico(tipo) && formati::comeDecimal(v, d)) return numero(nome, p, a, d.toString());
        // A date outside the range comeSeriale accepts also ends up as formatted text.
        if ((tipo == TipoDato::Data || tipo == TipoDato::DataOra || tipo == TipoDato::Ora) &&
            comeSeriale(v, tipo, data1904_, seriale))
            return numero(nome, p, a, QString::number(seriale, 'g', 17));
        if (tipo == TipoDato::Booleano) {
            apri(w_, nome, conAttributo(a, QStringLiteral("t"), QStringLiteral("b")));
            w_.writeTextElement(p + u'v', v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
            w_.writeEndElement();
            return;
        }
        scriviTesto(nome, p, a, formati::formatta(v, tipo));
    }

    void vuota(const QString& nome, const QXmlStreamAttributes& a) {
        apri(w_, nome, a);
        w_.writeEndElement();
    }

    void numero(const QString& nome, const QString& p, const QXmlStreamAttributes& a, const QString& valore) {
        // Without a type attribute the cell is numeric; scriviSegnaposto has removed the old one
        // before this point.
        apri(w_, nome, a);
        w_.writeTextElement(p + u'v', valore);
        w_.writeEndElement();
    }

    void scriviTesto(const QString& nome, const QString& p, const QXmlStreamAttributes& a, const QString& testo) {
        if (testo.isEmpty()) return vuota(nome, a);
        // An inline string carries its text in the cell, so the shared strings part, which other
        // cells may use, needs no change.
        apri(w_, nome, conAttributo(a, QStringLiteral("t"), QStringLiteral("inlineStr")));
        w_.writeStartElement(p + QStringLiteral("is"));
        w_.writeStartElement(p + u't');
        // Without this, leading and trailing spaces could be lost when the sheet is read.
        w_.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        w_.writeCharacters(testoPerCella(testo));
        w_.writeEndElement();
        w_.writeEndElement();
        w_.writeEndElement();
    }

    QXmlStreamWriter& w_;
    const Nomi& nomi_;
    const Piano& piano_;
    bool data1904_;
};

// ---- the first sheet -------------------------------------------------------------

void scriviRighe(QXmlStreamWriter& w, const std::vector<RigaModello>& righe, const Piano& piano, const Nomi& nomi,
                 bool data1904) {
    ScrittoreCelle celle(w, nomi, piano, data1904);
    for (const RigaModello& riga : righe) {
        const bool ripetuta = riga.dataset >= 0;
        // With an empty dataset the count is 0 and the row disappears; a row without fields has a
        // count of 1.
        for (int k = 0; k < piano.copie(riga.numero); ++k) {
            const int numero = piano.inizio(riga.numero) + k;
            apri(w, riga.nome, conAttributo(riga.attributi, QStringLiteral("r"), QString::number(numero)), riga.spazi);
            // The copy number doubles as the record number, so copy k shows row k of the dataset.
            for (const CellaModello& c : riga.celle) celle.scrivi(c, numero, ripetuta ? k : -1, ripetuta);
            for (const Token& t : riga.altro) scrivi(w, t);
            w.writeEndElement();
        }
    }
}

// Merged ranges follow their rows; a merge inside a repeated row is made in
// every copy. An empty list is left out, as the format wants.
void scriviUnioni(QXmlStreamReader& r, QXmlStreamWriter& w, const QXmlStreamAttributes& a, const Piano& piano) {
    // Name and namespaces are copied before the loop, because advancing the reader changes what it
    // reports.
    const QString nome = r.qualifiedName().toString();
    const QXmlStreamNamespaceDeclarations spazi = r.namespaceDeclarations();
    QStringList unioni;
    // The loop stops on the closing tag of mergeCells, where ricopia expects the reader to be for
    // Gestito.
    while (r.readNextStartElement()) {
        if (r.name() == u"mergeCell") unioni << mappaIntervallo(r.attributes().value(QLatin1String("ref")).toString(), piano);
        r.skipCurrentElement();
    }
    if (unioni.isEmpty()) return;
    // The count is set anew, as copies and vanished rows change the number of ranges.
    apri(w, nome, conAttributo(a, QStringLiteral("count"), QString::number(unioni.size())), spazi);
    for (const QString& u : unioni) {
        w.writeEmptyElement(prefisso(nome) + QStringLiteral("mergeCell"));
        w.writeAttribute(QStringLiteral("ref"), u);
    }
    w.writeEndElement();
}

// The attribute holding a list of ranges follows the rows; an element whose
// ranges all went goes too (the dimension becomes A1).
Azione spostaRiferimenti(const QStringView elemento, QXmlStreamAttributes& a, const QString& attributo, const Piano& piano) {
    if (!a.hasAttribute(attributo)) return Azione::Copia;
    QString nuovo = mappaLista(a.value(attributo).toString(), piano);
    if (nuovo.isEmpty()) {
        // The dimension is kept with a substitute range; a link, rule or validation without cells
        // is dropped along with its content.
        if (elemento != u"dimension") return Azione::Salta;
        nuovo = QStringLiteral("A1");
    }
    a = conAttributo(a, attributo, nuovo);
    return Azione::Copia;
}

QByteArray riscriviFoglio(const QByteArray& foglio, const QString& voce, const std::vector<RigaModello>& righe,
                          const Piano& piano, const Nomi& nomi, bool data1904) {
    // A second pass over the same XML: the rows were already collected in `righe`, so here just
    // their place in the sheet matters and the rest is copied around them.
    return ricopia(foglio, voce, [&](QXmlStreamReader& r, QXmlStreamWriter& w, QXmlStreamAttributes& a) {
        const QStringView n = r.name();
        if (n == u"sheetData") {
            apri(w, r.qualifiedName().toString(), a, r.namespaceDeclarations());
            scriviRighe(w, righe, piano, nomi, data1904);
            // Done after the new rows are written: it passes over the template's rows and stops on
            // the closing tag, which is then written by hand.
            r.skipCurrentElement();
            w.writeEndElement();
            return Azione::Gestito;
        }
        if (n == u"mergeCells") {
            scriviUnioni(r, w, a, piano);
            return Azione::Gestito;
        }
        if (n == u"dimension" || n == u"hyperlink") return spostaRiferimenti(n, a, QStringLiteral("ref"), piano);
        // These hold a list of ranges separated by spaces, the elements above a single one;
        // mappaLista handles both.
        if (n == u"conditionalFormatting" || n == u"dataValidation")
            return spostaRiferimenti(n, a, QStringLiteral("sqref"), piano);
        return Azione::Copia;
    });
}

}  // namespace modelloxlsx

void riempiModello(const QString& modello, const std::vector<Dataset>& datasets, const QMap<QString, QString>& variabili,
                   const QString& file) {
    using namespace modelloxlsx;
    Pacchetto pacchetto = leggiPacchetto(modello);
    const Cartella cartella = leggiCartella(pacchetto, modello);
    const Nomi nomi(datasets, variabili);
    // This pointer must be used up before togliCatenaCalcoli, which may erase an entry and move
    // the others.
    Voce* foglio = trova(pacchetto, cartella.primoFoglio);
    const auto righe = leggiRighe(foglio->dati, foglio->nome, stringheCondivise(pacchetto, cartella), nomi);
    Piano piano;
    for (const RigaModello& r : righe)
        if (r.dataset >= 0) piano.ripeti(r.numero, nomi.numeroRighe(r.dataset));
    // The rows in `righe` own their tokens, so the sheet's bytes can be replaced while they are
    // still in use.
    foglio->dati = riscriviFoglio(foglio->dati, foglio->nome, righe, piano, nomi, cartella.data1904);
    togliCatenaCalcoli(pacchetto, cartella);
    // The last step: an error in any of the earlier ones leaves the output path untouched.
    scriviPacchetto(pacchetto, file);
}

}  // namespace esportazionexlsx
