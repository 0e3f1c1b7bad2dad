#include "invoicing/FatturaElettronica.h"
#include "core/AggiornamentiHttp.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "db/Connection.h"
#include "invoicing/StampaFatture.h"
#include <QApplication>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>
#include <functional>

namespace fatturaElettronica {

namespace {

const QString FiltroXml = QStringLiteral("Fattura Elettronica XML (*.XML);;Tutti i File (*.*)");

// The service's address for the transmission, "$1" standing for the progressive.
QString modelloIndirizzo(Connection& db) {
    const QString base = db.scalar<QString>(
        "SELECT value FROM sys_config_kanvatra"
        " WHERE categoria = :categoria AND sub_categoria = :sub_categoria AND key = :key LIMIT 1",
        {{"categoria", QStringLiteral("FATTURE CLIENTI")},
         {"sub_categoria", QStringLiteral("URL SERVER")},
         {"key", QStringLiteral("indirizzo_server")}});
    return base + QStringLiteral("/v1/fatturaelettronica/$1/genera");
}

void allegaPdf(Connection& db, TMDStampaFatture& stampa, int idFattura, int progressivo) {
    const RowSet fattura = db.query("SELECT numero_fattura, anno FROM fatture_vendita WHERE id_fattura_vendita = :id",
                                    {{"id", idFattura}});
    const QByteArray pdf = stampa.EsportaFatturaPdf(idFattura, idFattura);
    db.exec("INSERT INTO fe_allegati (datitrasmissione_progressivoinvio, allegati_nomeattachment,"
            " allegati_algoritmocompressione, allegati_formatoattachment, allegati_descrizioneattachment,"
            " allegati_attachment)"
            " VALUES (:progressivo, :nome, NULL, 'PDF', NULL, :allegato)",
            {{"progressivo", progressivo},
             {"nome", QStringLiteral("Fatt_%1_%2.pdf")
                          .arg(fattura.at(0, "numero_fattura").asString(), fattura.at(0, "anno").asString())},
             {"allegato", QString::fromLatin1(pdf.toBase64())}});
}

// The transmission's VAT summary is the invoice's own, as the save and the
// print work it out (CalcolaRiepilogoIva on the stored invoice): the header
// slots the server function copies hold the taxable before the discounts on
// total and no stamp-duty row, so their summary need not add up to the
// document's taxable and tax.
void scriviRiepilogoIva(Connection& db, TMDStampaFatture& stampa, int idFattura, int progressivo) {
    if (!stampa.Prepara(idFattura)) return;
    QVariantList codici, aliquote, imponibili, imposte;
    for (const fatture::RigaRiepilogo& r : stampa.Riepilogo().righe) {
        codici << r.iva;
        aliquote << (r.percentuale ? QVariant::fromValue(*r.percentuale) : QVariant());
        imponibili << QVariant::fromValue(r.imponibile);
        imposte << QVariant::fromValue(r.imposta);
    }
    db.exec("DELETE FROM fe_riepilogo_iva WHERE datitrasmissione_progressivoinvio = :progressivo",
            {{"progressivo", progressivo}});
    db.exec("INSERT INTO fe_riepilogo_iva (datitrasmissione_progressivoinvio, codice_iva, aliquota_iva, natura,"
            " imponibile, imposta)"
            " SELECT :progressivo, r.codice, coalesce(r.aliquota, ci.iva), ci.codice_fe, r.imponibile, r.imposta"
            " FROM unnest(CAST(:codici AS text[]), CAST(:aliquote AS numeric[]), CAST(:imponibili AS numeric[]),"
            " CAST(:imposte AS numeric[])) AS r(codice, aliquota, imponibile, imposta)"
            " LEFT JOIN codici_iva ci ON ci.codice_iva = r.codice",
            {{"progressivo", progressivo},
             {"codici", codici},
             {"aliquote", aliquote},
             {"imponibili", imponibili},
             {"imposte", imposte}});
}

QByteArray scaricaXml(const QString& modello, const QString& progressivo) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct RipristinaCursore {
        ~RipristinaCursore() { QApplication::restoreOverrideCursor(); }
    } ripristina;
    return aggiornamenti::ScaricaHttp(QUrl(QString(modello).replace(QStringLiteral("$1"), progressivo)));
}

// The own company's VAT prefix and number, then "_" and the progressive.
QString nomeProposto(const QString& progressivo) {
    const RowSet& azienda = MDPrincipale->queryAzienda;
    const QString partitaIva = azienda.isEmpty() ? QString()
                                                 : azienda.at(0, "prefisso_piva").asString() +
                                                       azienda.at(0, "partita_iva").asString();
    return partitaIva + u'_' + progressivo;
}

// The body as received, replacing the file; nothing when the dialog is cancelled.
void salvaXml(const QByteArray& xml, const QString& progressivo) {
    QString file = ChiediFileSalva(QStringLiteral("Fattura Elettronica"), FiltroXml, nomeProposto(progressivo));
    if (file.isEmpty()) return;
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".XML");
    QSaveFile uscita(file);
    if (!uscita.open(QIODevice::WriteOnly) || uscita.write(xml) != xml.size() || !uscita.commit())
        throw EKvaError(QStringLiteral("Impossibile scrivere il file %1: %2").arg(file, uscita.errorString()));
}

// Any step's error is shown cut to 300 characters and goes on to the
// application's handler, which reports it once more.
void conErroreAbbreviato(const std::function<void()>& passi) {
    try {
        passi();
    } catch (const std::exception& e) {
        const auto* kva = dynamic_cast<const EKvaError*>(&e);
        const QString testo = kva ? kva->messaggio() : QString::fromUtf8(e.what());
        KvaMessageDialog::MessaggioDlg(testo.left(300) + QStringLiteral("..."), KvaMessageDialog::TipoErrore,
                                       KvaMessageDialog::Ok);
        throw;
    }
}

}  // namespace

void CreaFatturaElettronica(Connection& db, TMDStampaFatture& stampa, int idFattura) {
    conErroreAbbreviato([&] {
        const QString modello = modelloIndirizzo(db);
        int progressivo = 0;
        {
            // The copy and its summary are one: no transmission with the slots' summary.
            UnitOfWork uow(db);
            progressivo = db.scalar<int>("SELECT fe_crea_fattura_su_tabelle_frontiera(:id_fattura_vendita)",
                                         {{"id_fattura_vendita", idFattura}});
            scriviRiepilogoIva(db, stampa, idFattura, progressivo);
            uow.commit();
        }
        allegaPdf(db, stampa, idFattura, progressivo);
        const QString p = QString::number(progressivo);
        salvaXml(scaricaXml(modello, p), p);
    });
}

void CreaDocumentoElettronicoNota(Connection& db, int idNota) {
    conErroreAbbreviato([&] {
        const QString modello = modelloIndirizzo(db);
        const QString p = db.scalarValue("SELECT fe_crea_notacredito_su_tabelle_frontiera(:id_nota_credito)",
                                         {{"id_nota_credito", idNota}})
                              .toString();
        salvaXml(scaricaXml(modello, p), p);
    });
}

}  // namespace fatturaElettronica
