#pragma once
#include "core/querybuilder/EsportazioneXlsx.h"
#include <QByteArray>
#include <QString>
#include <vector>

// Entries of zip archives made as no honest writer makes them: data that
// inflates to far more than the file holds, headers that claim a size the
// data does not have. esportazionexlsx::archivioTalQuale writes them as they are.
namespace archivio_prova {

using Voce = esportazionexlsx::VoceCompressa;

// `dati` stored as they are, with true size and CRC.
Voce memorizzata(const QString& nome, const QByteArray& dati);

// Deflated data that inflates to `mebibyte` MiB of zeros, made in a few
// milliseconds from one deflated MiB: about a thousandth of its inflated
// size. The headers claim the true size and CRC, or `dichiarati` bytes.
Voce zeri(const QString& nome, int mebibyte, qint64 dichiarati = -1);

// The archive of these entries, written to `file`; false when it cannot be.
bool scrivi(const QString& file, const std::vector<Voce>& voci);

}  // namespace archivio_prova
