/*
 * Builds zip entries in memory and writes them out as an archive. Large runs of zeros are made by
 * repeating one deflated piece, while their CRC is computed over the inflated bytes.
 */
#include "support/ArchivioProva.h"
#include <QFile>
#include <zlib.h>

namespace archivio_prova {

namespace {

// One MiB of zeros deflated and closed by a full flush: the stream stops on a
// byte boundary with no history, so the same bytes follow themselves.
QByteArray mebibyteDiZeri() {
    const QByteArray zeri(1024 * 1024, '\0');
    z_stream z{};
    // Negative window bits give raw deflate data without the zlib header, the form zip entries
    // hold.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(zeri.size()))) + 64, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeri.constData()));
    z.avail_in = uInt(zeri.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    // A flush and not Z_FINISH: a final block here would end the inflating after the first
    // repeated piece. The function zeri adds the closing block itself.
    deflate(&z, Z_FULL_FLUSH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

quint32 crcDiZeri(int mebibyte) {
    static const QByteArray zeri(1024 * 1024, '\0');
    // Chaining the CRC over the pieces gives that of the whole run without holding it in memory.
    uLong crc = crc32(0, nullptr, 0);
    for (int i = 0; i < mebibyte; ++i) crc = crc32(crc, reinterpret_cast<const Bytef*>(zeri.constData()), uInt(zeri.size()));
    return quint32(crc);
}

}  // namespace

Voce memorizzata(const QString& nome, const QByteArray& dati) {
    const quint32 crc = quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(dati.constData()), uInt(dati.size())));
    return {nome, dati, 0, quint32(dati.size()), crc};
}

Voce zeri(const QString& nome, int mebibyte, qint64 dichiarati) {
    static const QByteArray pezzo = mebibyteDiZeri();
    QByteArray dati;
    dati.reserve(pezzo.size() * mebibyte + 2);
    for (int i = 0; i < mebibyte; ++i) dati += pezzo;
    dati += QByteArray("\x03\x00", 2);   // the last block, empty
    // A negative `dichiarati` means the true size: 3 MiB gives 3145728. The product is taken in
    // qint64, as 2048 MiB would already overflow an int. The CRC stays the true one in either
    // case.
    const quint32 lunghezza = dichiarati >= 0 ? quint32(dichiarati) : quint32(qint64(mebibyte) * 1024 * 1024);
    return {nome, dati, 8, lunghezza, crcDiZeri(mebibyte)};
}

bool scrivi(const QString& file, const std::vector<Voce>& voci) {
    const QByteArray dati = esportazionexlsx::archivioTalQuale(voci);
    QFile f(file);
    // A short write counts as failure too.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(dati) == dati.size();
}

}  // namespace archivio_prova
